// Saving the rules survives the process being killed at any moment: the file always holds either
// the old rules or the new ones, complete.
#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "policy/rules_file.hpp"
#include "support/path_text.hpp"

namespace kelo::policy {
namespace {

namespace fs = std::filesystem;

// The line the saving child prints once its first save is done.
constexpr std::string_view saved_once = "kelo-test: the first save is done";

// Two versions of the rules, large enough that a save takes a while.
Json version(int which) {
  Json rules = Json::object();
  for (int i = 0; i < 2000; ++i) {
    rules["key" + std::to_string(i)] =
        std::string(which == 0 ? "old " : "new value ") + std::to_string(i);
  }
  return rules;
}

// The child: saves the two versions in turn until it is killed, and prints `saved_once` on its
// standard output when the first save is done. Run only by the test below, which names it.
TEST(RulesSaveCrash, DISABLED_SaverChild) {
  const char* target = std::getenv("KELO_TEST_RULES_SAVER");
  ASSERT_NE(target, nullptr);
  const Json versions[] = {version(0), version(1)};
  for (unsigned long round = 0;; ++round) {
    ASSERT_TRUE(save_rules(path_from_utf8(target), versions[round % 2]));
    if (round == 0) {
      std::printf("\n%s\n", saved_once.data());
      std::fflush(stdout);
    }
  }
}

// Starts the saving child, kills it once it has saved at least once and a random while later,
// and checks it was killed while still saving rather than ending by itself.
asio::awaitable<void> kill_a_saver(std::mt19937& random) {
  const auto executor = co_await asio::this_coro::executor;
  auto child =
      platform::ChildProcess::spawn(executor, {utf8_of(platform::running_executable()),
                                               "--gtest_filter=RulesSaveCrash.DISABLED_SaverChild",
                                               "--gtest_also_run_disabled_tests"});
  if (!child) {
    ADD_FAILURE() << child.error();
    co_return;
  }
  auto out = *(*child)->take_stdout();
  bool started = false;
  while (!started) {
    const auto line = co_await out.next_line();
    if (!line) break;
    started = *line == saved_once;
  }
  if (started) {
    asio::steady_timer pause(
        executor, std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
    co_await pause.async_wait(asio::use_awaitable);
  }
  (*child)->kill();
  const auto status = co_await (*child)->wait();
  const auto rest = co_await out.read_to_end();
  EXPECT_TRUE(started) << "the saving child did not start";
  // Killed, not ended by a failure of its own.
  EXPECT_FALSE(status.success());
#ifndef _WIN32
  EXPECT_TRUE(status.signal) << status.describe();
#endif
  EXPECT_EQ(rest.find("FAILED"), std::string::npos) << rest;
}

TEST(RulesSaveCrash, AKilledSaveLeavesTheOldOrTheNewFile) {
  test::TempFolder folder;
  const auto file = folder / "policy.json";
  const auto old_text = indented(version(0));
  const auto new_text = indented(version(1));
  test::write_file(file, old_text);
  test::ScopedEnv target("KELO_TEST_RULES_SAVER", utf8_of(file).c_str());

  Runtime runtime;
  std::mt19937 random(std::random_device{}());
  int saw_old = 0, saw_new = 0;
  for (int round = 0; round < 60; ++round) {
    test::run_sync(runtime, kill_a_saver(random));
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;

    const auto text = test::read_file(file);
    ASSERT_TRUE(text == old_text || text == new_text) << "round " << round << ": " << text.size();
    (text == old_text ? saw_old : saw_new) += 1;
    ASSERT_TRUE(parse_whole(text));
  }
  // Both versions were caught on disk: the kills landed while the child was saving.
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
}

}  // namespace
}  // namespace kelo::policy
