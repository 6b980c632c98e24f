// Connect links: who is asking (describe), pairing this machine with a broker, and declining.
// It keeps nothing of its own: a pairing is a worker start in login mode, and its progress is
// what the worker's lines report.
#pragma once

#include <asio/awaitable.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/command_table.hpp"
#include "worker/sequence.hpp"
#include "worker/shell_gate.hpp"
#include "worker/worker_process.hpp"

namespace kelo::worker {

class PairingFlow {
 public:
  PairingFlow(std::shared_ptr<const Sequence> sequence, std::shared_ptr<ShellGate> shell,
              std::shared_ptr<WorkerProcess> process, std::filesystem::path resources);

  // Asks the worker who is behind a connect link and tells the page (`kelo-link`).
  asio::awaitable<void> describe(std::string url, std::optional<std::string> nonce,
                                 std::optional<std::string> want);

  // Restarts the worker in login mode against `broker`.
  asio::awaitable<Reply> pair(std::string broker, std::optional<std::string> nonce);

  // Tells the broker the person said no; whatever happens, there is nothing to report.
  asio::awaitable<void> decline(std::string broker, std::string nonce);

 private:
  std::shared_ptr<const Sequence> sequence_;
  std::shared_ptr<ShellGate> shell_;
  std::shared_ptr<WorkerProcess> process_;
  std::filesystem::path resources_;
};

}  // namespace kelo::worker
