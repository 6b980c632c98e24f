// A clock for the update task that waits until the test lets it go, and records every wait.
// Use it on a runtime with one thread: a release is posted to that thread, after the wait
// it ends has begun.
#pragma once

#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "support/clock.hpp"

namespace kelo::test {

class ManualClock : public Clock {
 public:
  // The time the waits ended so far have passed.
  std::chrono::milliseconds now() override {
    std::lock_guard lock(mutex_);
    return passed_;
  }

  // Every wait of the update task is a whole number of seconds.
  asio::awaitable<void> sleep(std::chrono::milliseconds delay) override {
    const auto duration = std::chrono::duration_cast<std::chrono::seconds>(delay);
    auto executor = co_await asio::this_coro::executor;
    auto timer =
        std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
    {
      std::lock_guard lock(mutex_);
      sleeps_.push_back(duration);
      current_ = timer;
      executor_ = executor;
    }
    changed_.notify_all();
    std::error_code ended;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ended));
  }

  // Waits until the task has begun its `count`-th wait; false after `timeout`.
  bool wait_for_sleeps(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return sleeps_.size() >= count; });
  }

  std::vector<std::chrono::seconds> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

  // Ends the wait that is going on, as if its time had passed.
  void release() {
    std::lock_guard lock(mutex_);
    if (auto timer = current_.lock()) {
      passed_ += sleeps_.back();
      asio::post(executor_, [timer] { timer->cancel(); });
    }
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::chrono::seconds> sleeps_;
  std::chrono::milliseconds passed_{};
  std::weak_ptr<asio::steady_timer> current_;
  asio::any_io_executor executor_;
};

}  // namespace kelo::test
