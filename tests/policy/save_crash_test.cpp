// Saving the rules survives the process being killed at any moment: the file always holds either
// the old rules or the new ones, complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "common/temp_folder.hpp"
#include "policy/rules_file.hpp"

extern char** environ;

namespace kelo::policy {
namespace {

namespace fs = std::filesystem;

// Two versions of the rules, large enough that a save takes a while.
Json version(int which) {
  Json rules = Json::object();
  for (int i = 0; i < 2000; ++i) {
    rules["key" + std::to_string(i)] =
        std::string(which == 0 ? "old " : "new value ") + std::to_string(i);
  }
  return rules;
}

// The child: saves the two versions in turn until it is killed, and says when the first save is
// done on descriptor 3. Run only by the test below, which names it.
TEST(RulesSaveCrash, DISABLED_SaverChild) {
  const char* target = std::getenv("KELO_TEST_RULES_SAVER");
  ASSERT_NE(target, nullptr);
  constexpr int ready_fd = 3;
  const Json versions[] = {version(0), version(1)};
  for (unsigned long round = 0;; ++round) {
    ASSERT_TRUE(save_rules(target, versions[round % 2]));
    if (round == 0) {
      ASSERT_EQ(::write(ready_fd, "R", 1), 1);
    }
  }
}

TEST(RulesSaveCrash, AKilledSaveLeavesTheOldOrTheNewFile) {
  test::TempFolder folder;
  const auto file = folder / "policy.json";
  const auto old_text = indented(version(0));
  const auto new_text = indented(version(1));
  test::write_file(file, old_text);
  ::setenv("KELO_TEST_RULES_SAVER", file.c_str(), 1);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20000);
  int saw_old = 0, saw_new = 0;
  for (int round = 0; round < 60; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=RulesSaveCrash.DISABLED_SaverChild";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (started) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the saving child did not start";
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto text = test::read_file(file);
    ASSERT_TRUE(text == old_text || text == new_text) << "round " << round << ": " << text.size();
    (text == old_text ? saw_old : saw_new) += 1;
    ASSERT_TRUE(parse_whole(text));
  }
  ::unsetenv("KELO_TEST_RULES_SAVER");
  // Both versions were caught on disk: the kills landed while the child was saving.
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
}

}  // namespace
}  // namespace kelo::policy
