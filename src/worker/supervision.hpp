// The inside of the worker supervisor, shared by its background tasks so they outlive no part
// of it. Each group of members is defined in the file named beside it.
#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "shell/shell.hpp"
#include "support/async_mutex.hpp"
#include "support/command_table.hpp"
#include "support/one_shot.hpp"
#include "support/runtime.hpp"
#include "support/clock.hpp"
#include "worker/panel_pin.hpp"
#include "worker/worker_state.hpp"

namespace kelo::worker {

using StartResult = std::expected<void, std::string>;

class Supervision : public std::enable_shared_from_this<Supervision> {
 public:
  Supervision(kelo::Runtime& runtime, Shell& shell, std::filesystem::path resources,
              std::shared_ptr<Clock> clock, std::shared_ptr<WorkerState> state);

  const std::shared_ptr<WorkerState>& state() const { return state_; }

  // lifecycle.cpp
  asio::awaitable<StartResult> start(std::optional<std::string> broker,
                                     std::optional<std::string> nonce);
  asio::awaitable<void> stop();
  asio::awaitable<void> clean_stale_worker();
  asio::awaitable<void> launch();
  asio::awaitable<void> pause();

  // line_handler.cpp
  asio::awaitable<void> handle_line(std::string line);

  // status_probe.cpp
  asio::awaitable<void> probe();
  asio::awaitable<OrderedJson> status_record();
  // Copies the record under the lock and publishes it after.
  asio::awaitable<void> publish_status();

  // pairing.cpp
  asio::awaitable<void> describe(std::string url, std::optional<std::string> nonce,
                                 std::optional<std::string> want);
  asio::awaitable<Reply> pair(std::string broker, std::optional<std::string> nonce);
  asio::awaitable<void> decline_pairing(std::string broker, std::string nonce);

  // sign_in.cpp
  asio::awaitable<Reply> sign_in();
  asio::awaitable<void> cancel_sign_in();

  // app_pairings.cpp
  asio::awaitable<Reply> stand_down(std::string app_id, std::optional<std::string> environment,
                                    bool erase);
  asio::awaitable<Reply> disconnect();

  // Everything reaches the page and the panel through these; after close() they do nothing.
  void emit(std::string_view event, std::string payload);
  template <class F>
  void with_shell(F&& use) {
    std::shared_lock lock(gate_);
    if (!closed_) use(shell_);
  }
  void close();
  bool closed() const { return closed_flag_.load(); }

  kelo::Runtime& runtime() { return runtime_; }
  Clock& clock() { return *clock_; }
  const std::filesystem::path& resources() const { return resources_; }

 private:
  // The status record's text, copied while the state is held and published after it is let
  // go. Copies reach the page in the order they were taken: a copy holds the next one back
  // until it is published, so a record never overtakes a newer one on its way.
  struct StatusCopy {
    std::string text;
    std::unique_lock<std::mutex> turn;
  };
  StatusCopy copy_status();  // with the state lock held
  void publish(StatusCopy copy);

  // lifecycle.cpp: a start with the start lock already held.
  asio::awaitable<StartResult> start_locked(std::optional<std::string> broker,
                                            std::optional<std::string> nonce);
  asio::awaitable<void> watch_exit(std::uint64_t generation, std::chrono::milliseconds started);
  friend asio::awaitable<void> read_worker_stderr(std::shared_ptr<Supervision> self,
                                                  platform::LineReader reader,
                                                  std::uint64_t generation,
                                                  std::chrono::milliseconds started,
                                                  OneShotReceiver<bool> stdout_done);

  // sign_in.cpp
  friend asio::awaitable<void> read_sign_in(std::shared_ptr<Supervision> self,
                                            std::shared_ptr<platform::ChildProcess> child,
                                            platform::LineReader out,
                                            std::optional<platform::LineReader> err,
                                            std::uint64_t serial);

  kelo::Runtime& runtime_;
  Shell& shell_;
  std::filesystem::path resources_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<WorkerState> state_;

  // Held for a whole start or stop, so two never overlap and no worker is left unowned.
  AsyncMutex start_mutex_;
  PanelPin pin_;
  std::atomic<std::uint64_t> sign_in_serial_{0};

  std::mutex publication_order_;
  std::shared_mutex gate_;
  bool closed_ = false;
  std::atomic<bool> closed_flag_{false};
};

}  // namespace kelo::worker
