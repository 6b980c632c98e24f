// A clock the test moves by hand; a wait on it ends at once and moves it on by the wait's length.
#pragma once

#include <chrono>
#include <mutex>

#include "support/clock.hpp"

namespace kelo::test {

class HandClock final : public Clock {
 public:
  explicit HandClock(std::chrono::milliseconds reading) : reading_(reading) {}

  std::chrono::milliseconds now() override {
    const std::lock_guard lock(mutex_);
    return reading_;
  }

  asio::awaitable<void> sleep(std::chrono::milliseconds delay) override {
    advance(delay);
    co_return;
  }

  // Moves the clock on, or back with a negative step.
  void advance(std::chrono::milliseconds step) {
    const std::lock_guard lock(mutex_);
    reading_ += step;
  }

 private:
  std::mutex mutex_;
  std::chrono::milliseconds reading_;
};

}  // namespace kelo::test
