// The status record as the supervisor keeps it: merged from probes and worker lines on the
// supervisor's sequence, and published whole as `kelo://status` right where it changed, so the
// copies reach the page in the order the changes were made.
#pragma once

#include <asio/awaitable.hpp>
#include <filesystem>
#include <memory>

#include "support/json.hpp"
#include "worker/sequence.hpp"
#include "worker/shell_gate.hpp"
#include "worker/status_record.hpp"

namespace kelo::worker {

class StatusBoard {
 public:
  StatusBoard(std::shared_ptr<const Sequence> sequence, std::shared_ptr<ShellGate> shell,
              std::filesystem::path resources);

  StatusBoard(const StatusBoard&) = delete;
  StatusBoard& operator=(const StatusBoard&) = delete;

  // The record, to read or change; publish() after a change.
  Status& record();

  // A copy of the record, members in declared order.
  OrderedJson copy() const;

  // Sends the record as it is now.
  void publish();

  // Asks the worker for its status ("--status --json"), merges the answer and publishes.
  asio::awaitable<void> probe();

 private:
  std::shared_ptr<const Sequence> sequence_;
  std::shared_ptr<ShellGate> shell_;
  std::filesystem::path resources_;
  Status record_;
};

}  // namespace kelo::worker
