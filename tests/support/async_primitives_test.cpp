/*
 * Runs the async mutex, the one-shot channel, the two-way race and blocking calls on real
 * runtimes, while `run_sync` holds the test thread until a coroutine has its result. Short timers
 * set the order of events inside the coroutines, and the checks on that order follow on the test
 * thread.
 */
#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_future.hpp>
#include <mutex>
#include <vector>

#include "common/run_sync.hpp"
#include "support/async_mutex.hpp"
#include "support/first_of.hpp"
#include "support/one_shot.hpp"

namespace kelo {
namespace {

using namespace std::chrono_literals;

// The timer lives in the coroutine's own frame, so it outlasts the wait. Waiting suspends the
// coroutine and leaves its thread free for others, which the single-threaded test below needs.
asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

TEST(AsyncMutex, WaitersGetTheLockInArrivalOrderWhileTheHolderAwaits) {
  // One thread: each waiter starts, and queues, before the holder's pause ends, however busy
  // the machine is.
  Runtime runtime(1);
  AsyncMutex mutex;
  std::mutex order_mutex;
  std::vector<int> order;
  auto record = [&](int who) {
    std::lock_guard lock(order_mutex);
    order.push_back(who);
  };

  std::vector<std::future<void>> waiters;
  test::run_sync(runtime, [&]() -> asio::awaitable<void> {
    auto held = co_await mutex.lock();
    for (int i = 1; i <= 5; ++i) {
      // `co_spawn` gets the lambda uncalled and keeps its own copy, so the captured `i` stays
      // alive for as long as the waiter runs.
      waiters.push_back(asio::co_spawn(
          runtime.executor(),
          [&, i]() -> asio::awaitable<void> {
            auto guard = co_await mutex.lock();
            record(i);
            co_await sleep_for(1ms);  // held across a suspension
          },
          asio::use_future));
      co_await sleep_for(5ms);  // let waiter i queue before i + 1
    }
    // Recorded while the lock is still held, so 0 must come before every waiter's number.
    record(0);
    held.release();
  }());
  // The waiters use the test's locals and fill `order`, so all must end before it is read. Futures
  // from `use_future` do not wait when destroyed, hence the explicit wait.
  for (auto& waiter : waiters) waiter.wait();

  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(OneShot, DeliversTheValueOrNothingWhenTheSenderGoesAway) {
  Runtime runtime;
  auto [sender, receiver] = make_one_shot<std::string>();
  // The sender is a parameter, not a capture: parameters move into the coroutine's frame, while
  // captures would die with this temporary lambda before the timer fires.
  runtime.spawn([](OneShotSender<std::string> s) -> asio::awaitable<void> {
    co_await sleep_for(5ms);
    s.send("allow");
    s.send("deny");  // a second send changes nothing
  }(std::move(sender)));
  EXPECT_EQ(test::run_sync(runtime, receiver.receive()), "allow");

  // The sender moves into a block of its own and is destroyed at the closing brace, before anyone
  // receives. The receive must then give nullopt instead of waiting.
  auto [dropped, orphan] = make_one_shot<std::string>();
  { auto gone = std::move(dropped); }
  EXPECT_EQ(test::run_sync(runtime, orphan.receive()), std::nullopt);
}

TEST(FirstOf, ReturnsTheFirstToFinishAndCancelsTheOther) {
  Runtime runtime;
  // `sender` stays in scope through the race. Were it destroyed, the receive would end with
  // nullopt and could win as index 0.
  auto [sender, receiver] = make_one_shot<int>();
  const auto result = test::run_sync(runtime, [&]() -> asio::awaitable<std::size_t> {
    auto winner = co_await first_of(receiver.receive(), sleep_for(10ms));
    co_return winner.index();
  }());
  EXPECT_EQ(result, 1u);  // the timer won; the pending receive was cancelled, not left hanging

  auto [fast_sender, fast_receiver] = make_one_shot<int>();
  fast_sender.send(7);
  const auto value = test::run_sync(runtime, [&]() -> asio::awaitable<int> {
    auto winner = co_await first_of(fast_receiver.receive(), sleep_for(10s));
    // The value was sent before the race began, so index 0 is expected. A -1 would mean an empty
    // receive and -2 that the timer won.
    co_return winner.index() == 0 ? std::get<0>(winner).value_or(-1) : -2;
  }());
  EXPECT_EQ(value, 7);
}

TEST(FirstOf, RefusesToRunOffAStrandAndTheRuntimesTasksAreOnOne) {
  Runtime runtime(4);
  auto race = []() -> asio::awaitable<std::size_t> {
    auto winner = co_await first_of(sleep_for(1ms), sleep_for(1s));
    co_return winner.index();
  };
  // On the bare context of several threads the two branches could finish on two at once.
  auto bare = asio::co_spawn(runtime.executor(), race(), asio::use_future);
  // The exception thrown inside the coroutine travels through the future and comes out at `get()`.
  EXPECT_THROW(bare.get(), std::logic_error);

  auto [sender, receiver] = make_one_shot<std::size_t>();
  runtime.spawn([](decltype(race) run, OneShotSender<std::size_t> done) -> asio::awaitable<void> {
    done.send(co_await run());
  }(race, std::move(sender)));
  EXPECT_EQ(test::run_sync(runtime, receiver.receive()), std::optional<std::size_t>(0));

  // Command handlers must be on a strand as well: the same race run from one gives 0, the 1 ms
  // branch.
  CommandTable table(runtime);
  table.add("race",
            [race](Json) -> asio::awaitable<Reply> { co_return OrderedJson(co_await race()); });
  EXPECT_EQ(test::call(table, "race"), Reply(OrderedJson(0)));
}

TEST(Runtime, BlockingWorkRunsOffTheRuntimeThreadsAndResumesOnThem) {
  Runtime runtime;
  const auto [caller, worker, resumed] = test::run_sync(
      runtime, [&]() -> asio::awaitable<std::tuple<std::thread::id, std::thread::id, bool>> {
        const auto caller = std::this_thread::get_id();
        const auto worker =
            co_await runtime.run_blocking([] { return std::this_thread::get_id(); });
        // Asks the executor instead of comparing thread ids, which stays right whichever of the
        // runtime's threads resumes the coroutine.
        const bool resumed = runtime.executor().running_in_this_thread();
        co_return std::tuple{caller, worker, resumed};
      }());
  EXPECT_NE(caller, worker);
  EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace kelo
