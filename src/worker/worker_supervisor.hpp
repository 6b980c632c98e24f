// The worker supervisor: starts, watches, restarts and stops the worker; keeps and publishes the
// status record; pairs the machine, signs it in and stands app pairings down; and serves the
// page's worker commands. Its parts keep their state on one sequence (supervisor_parts.hpp).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.hpp"
#include "support/clock.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "worker/worker_access.hpp"

namespace kelo::worker {

class SupervisorParts;

class WorkerSupervisor final : public WorkerAccess {
 public:
  // `resources` is the folder holding runtime/node and runtime/worker.mjs. `clock` times the
  // restarts (the steady clock when not given). The runtime and the shell must outlive the
  // supervisor.
  WorkerSupervisor(kelo::Runtime& runtime, Shell& shell, std::filesystem::path resources,
                   std::shared_ptr<Clock> clock = nullptr);

  // Stops talking to the shell at once. A running worker is left alone, as when the program
  // quits (the next launch ends it through the process-id file); call stop() first to end it.
  ~WorkerSupervisor() override;

  WorkerSupervisor(const WorkerSupervisor&) = delete;
  WorkerSupervisor& operator=(const WorkerSupervisor&) = delete;

  asio::awaitable<std::expected<void, std::string>> start(
      std::optional<std::string> broker, std::optional<std::string> nonce) override;
  asio::awaitable<void> probe() override;
  asio::awaitable<OrderedJson> status_record() override;
  asio::awaitable<void> describe(std::string url, std::optional<std::string> nonce,
                                 std::optional<std::string> want) override;

  // Stop on command: ends the worker, forgets its process id and resets the whole record. Emits
  // nothing; callers probe and publish.
  asio::awaitable<void> stop();

  // The launch task: ends a worker left by an earlier run, probes once, then starts the worker
  // if the machine is paired (logging why not otherwise).
  asio::awaitable<void> launch();

  // One line of worker output, as the readers hand it over.
  asio::awaitable<void> handle_line(std::string line);

  // Lines of worker output in the order printed, handled in one turn on the sequence as a reader
  // handles what one read brought.
  asio::awaitable<void> handle_lines(std::vector<std::string> lines);

  // Registers status, refresh, reconnect, pause, pair, decline_pairing, sign_in_kelo,
  // cancel_sign_in, disconnect, unpair_app and forget_app.
  void add_commands(CommandTable& table);

 private:
  std::shared_ptr<SupervisorParts> parts_;
};

}  // namespace kelo::worker
