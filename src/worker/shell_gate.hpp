// Whether the worker supervisor may still reach the shell. Its owner closes the gate on the way
// out; from then on nothing reaches the shell, not even from a task that was already running.
// The gate is the one place the owner's thread and the supervisor's sequence meet, so it is
// guarded by a plain mutex, held only for a single call into the shell and never across a
// co_await.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace kelo::worker {

class ShellGate {
 public:
  explicit ShellGate(Shell& shell) : shell_(shell) {}

  ShellGate(const ShellGate&) = delete;
  ShellGate& operator=(const ShellGate&) = delete;

  void emit(std::string_view event, std::string payload) {
    with_shell([&](Shell& shell) { shell.emit(event, std::move(payload)); });
  }

  template <class F>
  void with_shell(F&& use) {
    std::lock_guard lock(mutex_);
    if (!closed_) use(shell_);
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  Shell& shell_;
  mutable std::mutex mutex_;
  bool closed_ = false;
};

}  // namespace kelo::worker
