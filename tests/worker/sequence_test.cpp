// The supervisor's sequence: its parts run there and stop the program when called from elsewhere,
// and turns taken on it are handed on in the order they were asked for.
#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <vector>

#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "worker/sequence.hpp"
#include "worker/shell_gate.hpp"
#include "worker/status_board.hpp"
#include "worker/turns.hpp"

namespace kelo::worker {
namespace {

using namespace std::chrono_literals;

constexpr const char* off_sequence = "ran off the worker supervisor's sequence";

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

TEST(SupervisorSequence, PartsRunOnItAndEndTheProgramWhenCalledFromElsewhere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kelo::Runtime runtime;
  test::RecordingShell shell;
  auto sequence = std::make_shared<Sequence>(runtime);
  auto board = std::make_shared<StatusBoard>(sequence, std::make_shared<ShellGate>(shell), "/");

  EXPECT_FALSE(sequence->is_current());
  auto on_sequence = [](std::shared_ptr<Sequence> sequence,
                        std::shared_ptr<StatusBoard> board) -> asio::awaitable<bool> {
    sequence->check();
    board->record().last_line = "checked";
    co_return sequence->is_current();
  };
  auto task = on_sequence(sequence, board);
  EXPECT_TRUE(test::run_sync(runtime, sequence->run(std::move(task))));

  EXPECT_DEATH(sequence->check(), off_sequence);
  EXPECT_DEATH(board->record(), off_sequence);
  EXPECT_DEATH(board->publish(), off_sequence);
  // Another strand of the same runtime is not the sequence either.
  EXPECT_DEATH(test::run_sync(runtime,
                              [](std::shared_ptr<StatusBoard> board) -> asio::awaitable<void> {
                                board->publish();
                                co_return;
                              }(board)),
               off_sequence);
}

TEST(SupervisorSequence, TurnsAreHandedOnInTheOrderAskedWhileTheHolderAwaits) {
  kelo::Runtime runtime;
  Sequence sequence(runtime);
  Turns turns(sequence);
  std::vector<int> order;

  auto take = [&](int who) -> asio::awaitable<void> {
    auto turn = co_await turns.take();
    order.push_back(who);
    co_await sleep_for(1ms);  // held across a suspension
    order.push_back(-who);
  };
  // Named: a coroutine lambda's captures live in the lambda, not in its frame.
  auto ask = [&]() -> asio::awaitable<void> {
    auto held = co_await turns.take();
    for (int i = 1; i <= 4; ++i) {
      sequence.spawn(take(i));
      co_await sleep_for(2ms);  // let taker i ask before i + 1
    }
    order.push_back(0);
  };
  auto wait_all = [&]() -> asio::awaitable<void> {
    auto turn = co_await turns.take();  // after every turn asked before
  };
  test::run_sync(runtime, sequence.run(ask()));
  test::run_sync(runtime, sequence.run(wait_all()));

  EXPECT_EQ(order, (std::vector<int>{0, 1, -1, 2, -2, 3, -3, 4, -4}));
}

}  // namespace
}  // namespace kelo::worker
