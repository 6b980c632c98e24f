// Time as the supervisor sees it: a monotonic reading and an asynchronous wait. The program uses
// the steady clock; tests put in one that runs the restart delays in milliseconds.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>

namespace kelo::worker {

class Clock {
 public:
  virtual ~Clock() = default;

  // A monotonic reading; only differences between two readings mean anything.
  virtual std::chrono::milliseconds now() = 0;

  // Waits for `delay` without holding a thread.
  virtual asio::awaitable<void> sleep(std::chrono::milliseconds delay) = 0;
};

class SteadyClock final : public Clock {
 public:
  std::chrono::milliseconds now() override;
  asio::awaitable<void> sleep(std::chrono::milliseconds delay) override;
};

}  // namespace kelo::worker
