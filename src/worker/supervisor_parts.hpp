// The worker supervisor's parts, built together and kept together: each owns one fact, and all
// of them keep it on one sequence. Every entry point below carries its call over to the sequence
// and brings the caller back to its own executor; the caller keeps the parts alive meanwhile.
#pragma once

#include <asio/awaitable.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"
#include "support/clock.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "worker/app_pairings.hpp"
#include "worker/pairing_flow.hpp"
#include "worker/sequence.hpp"
#include "worker/shell_gate.hpp"
#include "worker/sign_in_flow.hpp"
#include "worker/status_board.hpp"
#include "worker/worker_process.hpp"

namespace kelo::worker {

class SupervisorParts {
 public:
  SupervisorParts(kelo::Runtime& runtime, Shell& shell, const std::filesystem::path& resources,
                  std::shared_ptr<Clock> clock);

  SupervisorParts(const SupervisorParts&) = delete;
  SupervisorParts& operator=(const SupervisorParts&) = delete;

  // The worker process.
  asio::awaitable<StartResult> start(std::optional<std::string> broker,
                                     std::optional<std::string> nonce);
  asio::awaitable<void> stop();
  asio::awaitable<void> pause();
  asio::awaitable<void> launch();
  asio::awaitable<void> handle_line(std::string line);
  asio::awaitable<void> handle_lines(std::vector<std::string> lines);

  // The status record.
  asio::awaitable<void> probe();
  asio::awaitable<OrderedJson> status_record();

  // The pairing flow.
  asio::awaitable<void> describe(std::string url, std::optional<std::string> nonce,
                                 std::optional<std::string> want);
  asio::awaitable<Reply> pair(std::string broker, std::optional<std::string> nonce);
  asio::awaitable<void> decline_pairing(std::string broker, std::string nonce);

  // The sign-in flow.
  asio::awaitable<Reply> sign_in();
  asio::awaitable<void> cancel_sign_in();

  // App pairings.
  asio::awaitable<Reply> stand_down(std::string app_id, std::optional<std::string> environment,
                                    bool erase);
  asio::awaitable<Reply> disconnect();

  // From now on nothing reaches the shell.
  void close() { shell_->close(); }

 private:
  std::shared_ptr<Sequence> sequence_;
  std::shared_ptr<ShellGate> shell_;
  std::shared_ptr<StatusBoard> status_;
  std::shared_ptr<WorkerProcess> process_;
  std::shared_ptr<PairingFlow> pairing_;
  std::shared_ptr<SignInFlow> sign_in_;
  std::shared_ptr<AppPairings> app_pairings_;
};

}  // namespace kelo::worker
