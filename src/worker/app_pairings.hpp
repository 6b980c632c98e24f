// Standing an app pairing down (and forgetting it), and disconnecting the machine: worker runs
// that change what the worker serves, followed by a restart or a stop and a fresh record.
#pragma once

#include <asio/awaitable.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/command_table.hpp"
#include "worker/sequence.hpp"
#include "worker/status_board.hpp"
#include "worker/worker_process.hpp"

namespace kelo::worker {

class AppPairings {
 public:
  AppPairings(std::shared_ptr<const Sequence> sequence, std::shared_ptr<WorkerProcess> process,
              std::shared_ptr<StatusBoard> status, std::filesystem::path resources);

  // Stands the app's pairing down; with `erase` the worker also erases what it keeps for it.
  asio::awaitable<Reply> stand_down(std::string app_id, std::optional<std::string> environment,
                                    bool erase);

  // Stops the worker and clears the machine's pairing.
  asio::awaitable<Reply> disconnect();

 private:
  std::shared_ptr<const Sequence> sequence_;
  std::shared_ptr<WorkerProcess> process_;
  std::shared_ptr<StatusBoard> status_;
  std::filesystem::path resources_;
};

}  // namespace kelo::worker
