// The worker's processes under the supervisor, seen in /proc: one worker after overlapping starts
// and pauses, and a stale worker ended by its signal while other programs are left alive.
#include <signal.h>

#include <asio/use_future.hpp>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/temp_folder.hpp"
#include "platform/process.hpp"
#include "supervisor_fixture.hpp"
#include "worker/home.hpp"

namespace kelo::worker {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Live processes running this test's fake worker in serve mode (no arguments after the script).
std::vector<std::uint32_t> serving_workers(const fs::path& resources) {
  const auto script = (resources / "runtime" / "worker.mjs").string();
  std::vector<std::uint32_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string state = test::read_file(entry.path() / "stat");
    const auto close = state.rfind(')');
    if (close == std::string::npos || close + 2 >= state.size() || state[close + 2] == 'Z')
      continue;
    std::vector<std::string> args;
    std::stringstream cmdline(test::read_file(entry.path() / "cmdline"));
    for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
    if (args.size() == 2 && args[1] == script) found.push_back(std::stoul(name));
  }
  return found;
}

TEST_F(SupervisorTest, PauseStopsWithoutRestartAndReconnectClearsIt) {
  fake.scenario({{"paired", true}});
  run(supervisor->probe());
  ASSERT_EQ(call("reconnect"), Reply(nullptr));
  ASSERT_TRUE(wait_for_line("[kelo] worker up (fake)"));
  const auto first = serving_workers(fake.resources());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(read_pid_file().pid, first.front());

  ASSERT_EQ(call("pause"), Reply(nullptr));
  const auto paused = shell.events_named("kelo://status").back().payload;
  EXPECT_EQ(paused["paused"], true);
  EXPECT_EQ(paused["running"], false);
  EXPECT_EQ(paused["paired"], true);  // from the probe after the stop
  EXPECT_TRUE(serving_workers(fake.resources()).empty());
  EXPECT_FALSE(fs::exists(pid_file_path()));
  EXPECT_TRUE(clock->sleeps().empty());  // no restart was scheduled

  ASSERT_EQ(call("reconnect"), Reply(nullptr));
  const auto now = status();
  EXPECT_EQ(now["paused"], false);
  EXPECT_EQ(now["running"], true);
  EXPECT_EQ(serving_workers(fake.resources()).size(), 1u);
}

TEST_F(SupervisorTest, OverlappingStartsLeaveExactlyOneWorkerNamedInThePidFile) {
  fake.scenario({{"paired", true}});
  run(supervisor->probe());
  std::vector<std::thread> callers;
  std::vector<Reply> replies(4);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    callers.emplace_back([&, i] { replies[i] = call("reconnect"); });
  }
  for (auto& caller : callers) caller.join();
  for (const auto& reply : replies) EXPECT_EQ(reply, Reply(nullptr));
  const auto alive = serving_workers(fake.resources());
  ASSERT_EQ(alive.size(), 1u);
  EXPECT_EQ(read_pid_file().pid, alive.front());
  // Replaced workers never restart: their watchers see a newer generation.
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(SupervisorTest, LaunchEndsTheStaleWorkerThenStartsAnew) {
  fake.scenario({{"paired", true}});
  // A worker left by an earlier run: a Node process named in the process-id file.
  auto stale = platform::ChildProcess::spawn(
      runtime.executor(), {test::node_executable().string(), "-e", "setInterval(() => {}, 1e9)"});
  ASSERT_TRUE(stale);
  auto reaped = asio::co_spawn(runtime.executor(), (*stale)->wait(), asio::use_future);
  write_pid_file((*stale)->id());

  run(supervisor->launch());
  ASSERT_EQ(reaped.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(reaped.get().signal, SIGKILL);
  const auto alive = serving_workers(fake.resources());
  ASSERT_EQ(alive.size(), 1u);
  EXPECT_EQ(read_pid_file().pid, alive.front());
  EXPECT_EQ(status()["running"], true);
}

TEST_F(SupervisorTest, StaleCleanupLeavesOtherProgramsAloneAndDeletesTheFile) {
  auto other = platform::ChildProcess::spawn(runtime.executor(), {"/bin/sleep", "30"});
  ASSERT_TRUE(other);
  for (const std::string& content :
       std::vector<std::string>{std::to_string((*other)->id()), "12ab", "-4"}) {
    test::write_file(pid_file_path(), content);
    run(supervisor->launch());  // unpaired: cleans up, probes, starts nothing
    EXPECT_FALSE(fs::exists(pid_file_path())) << content;
  }
  EXPECT_EQ(::kill(static_cast<pid_t>((*other)->id()), 0), 0);  // still alive
  (*other)->kill();
  run((*other)->wait());
  EXPECT_TRUE(fake.calls_of("serve").empty());
}

TEST_F(SupervisorTest, StaleCleanupLeavesANodeThatStartedAfterTheFileWasWritten) {
  // The number was recorded long ago; the Node program now holding it started since.
  auto node = platform::ChildProcess::spawn(
      runtime.executor(), {test::node_executable().string(), "-e", "setInterval(() => {}, 1e9)"});
  ASSERT_TRUE(node);
  write_pid_file((*node)->id());
  fs::last_write_time(pid_file_path(), fs::file_time_type::clock::now() - std::chrono::hours(2));
  run(supervisor->launch());
  EXPECT_FALSE(fs::exists(pid_file_path()));
  EXPECT_EQ(::kill(static_cast<pid_t>((*node)->id()), 0), 0);  // still alive
  (*node)->kill();
  run((*node)->wait());
}

}  // namespace
}  // namespace kelo::worker
