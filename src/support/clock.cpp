/*
 * Reads the standard steady clock and waits on an Asio timer bound to the awaiting coroutine's
 * executor.
 */
#include "support/clock.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace kelo {

// Rounds down to whole milliseconds: 1999 µs reads as 1.
std::chrono::milliseconds SteadyClock::now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

asio::awaitable<void> SteadyClock::sleep(std::chrono::milliseconds delay) {
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace kelo
