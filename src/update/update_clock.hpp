// How the update task waits between checks. The program waits on a steady timer; tests put in
// a clock of their own so the 60-second and 6-hour waits take no real time.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>

namespace kelo::update {

class Clock {
 public:
  virtual ~Clock() = default;
  // Resumes the caller on its own executor once `duration` has passed.
  virtual asio::awaitable<void> sleep_for(std::chrono::seconds duration) = 0;
};

class SteadyClock : public Clock {
 public:
  asio::awaitable<void> sleep_for(std::chrono::seconds duration) override;
};

}  // namespace kelo::update
