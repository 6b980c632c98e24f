// Time as the program sees it: a monotonic reading and a wait that holds no thread. The program
// uses the steady clock; tests put in clocks of their own (one that runs the worker's restart
// delays in milliseconds, one the test moves by hand, one whose waits the test ends).
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>

namespace kelo {

class Clock {
 public:
  virtual ~Clock() = default;

  // A monotonic reading; only differences between two readings mean anything.
  virtual std::chrono::milliseconds now() = 0;

  // Resumes the caller on its own executor once `delay` has passed.
  virtual asio::awaitable<void> sleep(std::chrono::milliseconds delay) = 0;
};

class SteadyClock final : public Clock {
 public:
  std::chrono::milliseconds now() override;
  asio::awaitable<void> sleep(std::chrono::milliseconds delay) override;
};

}  // namespace kelo
