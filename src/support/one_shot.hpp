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
    if (auto state = std::exchange(state_, nullptr)) one_shot_detail::close<T>(*state, std::optional<T>(std::move(value)));
  }

 private:
  void drop() {
    if (auto state = std::exchange(state_, nullptr)) one_shot_detail::close<T>(*state, std::nullopt);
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
    auto state = state_;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::error_code)>(
        [state](auto handler) {
          auto executor = asio::get_associated_executor(handler);
          auto slot = asio::get_associated_cancellation_slot(handler);
          auto shared_handler = std::make_shared<std::optional<decltype(handler)>>(std::move(handler));
          auto finish = [shared_handler, executor](std::error_code error) {
            if (!shared_handler->has_value()) return;
            auto h = std::move(**shared_handler);
            shared_handler->reset();
            asio::post(executor, [h = std::move(h), error]() mutable { std::move(h)(error); });
          };
          std::unique_lock lock(state->mutex);
          if (state->closed) {
            lock.unlock();
            finish({});
            return;
          }
          // `finish` runs at most once under the state's lock or after close, whichever first.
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
        asio::use_awaitable);
    std::lock_guard lock(state->mutex);
    co_return std::move(state->value);
  }

 private:
  std::shared_ptr<one_shot_detail::State<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_one_shot() {
  auto state = std::make_shared<one_shot_detail::State<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace kelo
