// A one-shot reply slot: one side sends a single value, the other awaits it. When the sender
// goes away without sending, the receiver gets nothing instead of waiting forever. The wait can
// be cancelled, so it can race another wait (see first_of.hpp).
#pragma once

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelo {

namespace one_shot_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::optional<T> value;
  bool closed = false;  // sent, or the sender is gone
  std::move_only_function<void()> wake;
};

template <class T>
void close(State<T>& state, std::optional<T> value) {
  std::move_only_function<void()> wake;
  {
    std::lock_guard lock(state.mutex);
    if (state.closed) return;
    state.closed = true;
    state.value = std::move(value);
    wake = std::move(state.wake);
  }
  if (wake) wake();
}

}  // namespace one_shot_detail

template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<one_shot_detail::State<T>> state)
      : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneShotSender() { drop(); }

  // Sends the value; later sends change nothing.
  void send(T value) {
    if (auto state = std::exchange(state_, nullptr))
      one_shot_detail::close<T>(*state, std::optional<T>(std::move(value)));
  }

 private:
  void drop() {
    if (auto state = std::exchange(state_, nullptr))
      one_shot_detail::close<T>(*state, std::nullopt);
  }
  std::shared_ptr<one_shot_detail::State<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<one_shot_detail::State<T>> state)
      : state_(std::move(state)) {}

  // The sent value, or nothing when the sender went away without sending. Throws
  // asio::error::operation_aborted when the wait is cancelled.
  asio::awaitable<std::optional<T>> receive() {
    co_await wait_closed(state_, asio::use_awaitable);
    std::lock_guard lock(state_->mutex);
    co_return std::move(state_->value);
  }

 private:
  // The initiation lives outside the coroutine: temporaries inside a co_await expression are
  // not destroyed reliably by GCC 12.
  template <class Token>
  static auto wait_closed(const std::shared_ptr<one_shot_detail::State<T>>& state, Token&& token) {
    return asio::async_initiate<Token, void(std::error_code)>(
        [](auto handler, std::shared_ptr<one_shot_detail::State<T>> state) {
          auto executor = asio::get_associated_executor(handler);
          auto slot = asio::get_associated_cancellation_slot(handler);
          auto pending = std::make_shared<std::optional<decltype(handler)>>(std::move(handler));
          auto finish = [pending, executor](std::error_code error) {
            auto h = std::move(**pending);
            pending->reset();
            asio::post(executor, [h = std::move(h), error]() mutable { std::move(h)(error); });
          };
          std::unique_lock lock(state->mutex);
          if (state->closed) {
            lock.unlock();
            finish({});
            return;
          }
          // Whichever comes first, the value or a cancellation, finishes the wait; once.
          auto once = std::make_shared<std::once_flag>();
          state->wake = [finish, once]() { std::call_once(*once, finish, std::error_code{}); };
          if (slot.is_connected()) {
            slot.assign([state, finish, once](asio::cancellation_type) {
              {
                std::lock_guard inner(state->mutex);
                state->wake = nullptr;
              }
              std::call_once(*once, finish, asio::error::operation_aborted);
            });
          }
        },
        token, state);
  }

  std::shared_ptr<one_shot_detail::State<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_one_shot() {
  auto state = std::make_shared<one_shot_detail::State<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace kelo
