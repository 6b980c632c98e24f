#include "shell/gtk/ui_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/eventually.hpp"

namespace kelo::gtk {
namespace {

// Runs the default main context until `done` holds, for at most ten seconds.
bool pump_until(const std::function<bool()>& done) {
  return test::eventually_with(done, std::chrono::seconds(10),
                               [] { g_main_context_iteration(nullptr, FALSE); });
}

TEST(UiThread, WorkFromOtherThreadsRunsOnTheUiThreadInPostingOrder) {
  UiThread ui;
  std::vector<int> ran;
  std::atomic<bool> off_thread{false};
  std::thread poster([&] {
    for (int i = 0; i < 2000; ++i) {
      ui.post([&, i] {
        if (!ui.is_current()) off_thread = true;
        ran.push_back(i);
      });
    }
  });
  ASSERT_TRUE(pump_until([&] { return ran.size() == 2000; }));
  poster.join();
  EXPECT_FALSE(off_thread);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(UiThread, WorkPostedOnTheUiThreadWaitsBehindEarlierWork) {
  UiThread ui;
  std::vector<int> ran;
  std::thread poster([&] { ui.post([&] { ran.push_back(1); }); });
  poster.join();
  // Already queued from elsewhere, so this one must not jump ahead.
  ui.post([&] { ran.push_back(2); });
  ASSERT_TRUE(pump_until([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(UiThread, WaitersAreAnsweredAndNeverStrandedByTheLoopsEnd) {
  UiThread ui;
  std::atomic<int> answered{0};
  std::thread waiter([&] {
    int seen = 0;
    ui.run_and_wait([&] { seen = 7; });
    answered = seen;
  });
  ASSERT_TRUE(pump_until([&] { return answered.load() == 7; }));
  waiter.join();

  // Whether its work was queued before the loop ended (then it runs) or after (then it is
  // dropped), a waiter always returns.
  std::thread late([&] { ui.run_and_wait([] {}); });
  ui.close();
  late.join();
  bool after_close_ran = false;
  std::thread after([&] { ui.run_and_wait([&] { after_close_ran = true; }); });
  after.join();
  EXPECT_FALSE(after_close_ran);
  EXPECT_FALSE(ui.post([] {}));
}

}  // namespace
}  // namespace kelo::gtk
