// What other parts of the program may ask of the worker supervisor. The supervisor implements
// it; the rules file, the models, the links and the tests reach the worker only through it.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>

#include "support/json.hpp"

namespace kelo::worker {

class WorkerAccess {
 public:
  virtual ~WorkerAccess() = default;

  // Starts the worker, ending a running one first. Without a broker it serves the machine's
  // pairings; with one it runs a login against it. The error is the sentence for the person.
  virtual asio::awaitable<std::expected<void, std::string>> start(
      std::optional<std::string> broker, std::optional<std::string> nonce) = 0;

  // Asks the worker for its status, merges the answer and publishes the record.
  virtual asio::awaitable<void> probe() = 0;

  // A copy of the current status record, members in declared order. Never waits for a probe.
  virtual asio::awaitable<OrderedJson> status_record() = 0;

  // Asks the worker who is behind a connect link and tells the page (`kelo-link`).
  virtual asio::awaitable<void> describe(std::string url, std::optional<std::string> nonce,
                                         std::optional<std::string> want) = 0;
};

}  // namespace kelo::worker
