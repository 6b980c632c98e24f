// The worker process: the one this program started and has not yet stopped, its generation, the
// pairing progress its lines report, and the delay before it is restarted. Starts, stops and
// restarts take turns, so two never overlap and no worker is left unowned. Everything here lives
// on the supervisor's sequence.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/process.hpp"
#include "support/clock.hpp"
#include "support/one_shot.hpp"
#include "support/runtime.hpp"
#include "worker/pairing_progress.hpp"
#include "worker/sequence.hpp"
#include "worker/shell_gate.hpp"
#include "worker/status_board.hpp"
#include "worker/turns.hpp"

namespace kelo::worker {

using StartResult = std::expected<void, std::string>;

class WorkerProcess : public std::enable_shared_from_this<WorkerProcess> {
 public:
  WorkerProcess(kelo::Runtime& runtime, std::shared_ptr<const Sequence> sequence,
                std::shared_ptr<ShellGate> shell, std::shared_ptr<StatusBoard> status,
                std::shared_ptr<Clock> clock, std::filesystem::path resources);

  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // Starts the worker, ending a running one first. Without a broker it serves the machine's
  // pairings; with one it runs a login against it. The error is the sentence for the person.
  asio::awaitable<StartResult> start(std::optional<std::string> broker,
                                     std::optional<std::string> nonce);

  // Stop on command: ends the worker, forgets its process id and resets the whole record. Emits
  // nothing; callers probe and publish.
  asio::awaitable<void> stop();

  // Stops the worker, probes, and publishes the record marked paused.
  asio::awaitable<void> pause();

  // The launch task: ends a worker left by an earlier run, probes once, then starts the worker
  // if the machine is paired (logging why not otherwise).
  asio::awaitable<void> launch();

  // One line of worker output: the marker rules applied, then the events, then (after a
  // completed pairing) a fresh probe before the reader goes on.
  asio::awaitable<void> handle_line(std::string line);

 private:
  asio::awaitable<StartResult> start_in_turn(std::optional<std::string> broker,
                                             std::optional<std::string> nonce);
  // Ends the stored worker (that process alone) and waits until it has gone.
  asio::awaitable<void> end_child();
  asio::awaitable<void> clean_stale_worker();
  asio::awaitable<void> watch_exit(std::uint64_t generation, std::chrono::milliseconds started);

  asio::awaitable<void> read_lines(platform::LineReader& reader);
  static asio::awaitable<void> read_stdout(std::shared_ptr<WorkerProcess> self,
                                           platform::LineReader reader,
                                           OneShotSender<bool> stdout_done);
  static asio::awaitable<void> read_stderr(std::shared_ptr<WorkerProcess> self,
                                           platform::LineReader reader, std::uint64_t generation,
                                           std::chrono::milliseconds started,
                                           OneShotReceiver<bool> stdout_done);

  kelo::Runtime& runtime_;
  std::shared_ptr<const Sequence> sequence_;
  std::shared_ptr<ShellGate> shell_;
  std::shared_ptr<StatusBoard> status_;
  std::shared_ptr<Clock> clock_;
  std::filesystem::path resources_;

  Turns turns_;
  std::shared_ptr<platform::ChildProcess> child_;
  PairingProgress pairing_;
  // The last delay used before an automatic restart, in milliseconds.
  std::uint64_t restart_delay_ms_ = 0;
  // Moved on by every start and every stop on command; an exit watcher acts only while the
  // value it was born with is current.
  std::uint64_t generation_ = 0;
};

}  // namespace kelo::worker
