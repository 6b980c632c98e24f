// A mutex for coroutines: waiters queue in arrival order and suspend instead of blocking a
// thread, and the holder may keep it across co_await.
#pragma once

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace kelo {

class AsyncMutex {
 private:
  // The initiation lives outside the coroutine: temporaries inside a co_await expression are
  // not destroyed reliably by GCC 12.
  template <class Token>
  auto wait_turn(Token&& token) {
    return asio::async_initiate<Token, void()>(
        [this](auto handler) {
          std::unique_lock state(state_);
          if (!locked_) {
            // Released between the fast path and here: take it and resume at once.
            locked_ = true;
            state.unlock();
            auto executor = asio::get_associated_executor(handler);
            asio::post(executor, std::move(handler));
            return;
          }
          waiters_.emplace_back([handler = std::move(handler)]() mutable {
            auto executor = asio::get_associated_executor(handler);
            asio::post(executor, std::move(handler));
          });
        },
        token);
  }

 public:
  // Holds the mutex until destroyed; ownership passes to the next waiter in line.
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    // Gives the mutex up before the guard goes out of scope.
    void release() {
      if (auto* owner = std::exchange(owner_, nullptr)) owner->unlock();
    }

   private:
    AsyncMutex* owner_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  asio::awaitable<Guard> lock() {
    {
      std::lock_guard state(state_);
      if (!locked_) {
        locked_ = true;
        co_return Guard(this);
      }
    }
    co_await wait_turn(asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() {
    std::move_only_function<void()> next;
    {
      std::lock_guard state(state_);
      if (waiters_.empty()) {
        locked_ = false;
        return;
      }
      next = std::move(waiters_.front());
      waiters_.pop_front();
    }
    next();  // the mutex stays locked: it now belongs to `next`
  }

  std::mutex state_;
  bool locked_ = false;
  std::deque<std::move_only_function<void()>> waiters_;
};

}  // namespace kelo
