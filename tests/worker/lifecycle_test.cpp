// The worker's life under the supervisor: restarts and their back-off, pause and reconnect, and
// launch without a worker to start.
#include <filesystem>

#include "common/eventually.hpp"
#include "common/temp_folder.hpp"
#include "supervisor_fixture.hpp"
#include "support/build_system.hpp"
#include "worker/home.hpp"

namespace kelo::worker {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(SupervisorTest, CrashLoopBacksOffToThirtySeconds) {
  fake.scenario({{"paired", true}, {"serve", {{"steps", Json::array()}, {"exit", 3}}}});
  run(supervisor->probe());
  ASSERT_EQ(call("reconnect"), Reply(nullptr));
  // The eight delays add up to 121 s on the fake clock but only about 121 ms of real time, well
  // inside the 30 s limit.
  ASSERT_TRUE(kelo::test::eventually([&] { return clock->sleeps().size() >= 8; }, 30s));
  ASSERT_EQ(call("pause"), Reply(nullptr));
  const auto sleeps = clock->sleeps();
  // Each delay doubles the last until 16000, where doubling would give 32000 and the cap of 30000
  // takes over. More sleeps may have been recorded before the pause, so only the first eight are
  // compared.
  EXPECT_EQ(std::vector<long>(sleeps.begin(), sleeps.begin() + 8),
            (std::vector<long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  // Every exit published the record with the worker down.
  std::size_t down = 0;
  for (const auto& event : shell.events_named("kelo://status")) {
    down += event.payload["running"] == false && event.payload["paired"] == true;
  }
  // A lower bound, because restarts past the eighth add events of the same kind.
  EXPECT_GE(down, 8u);
}

TEST_F(SupervisorTest, WorkerThatLivedAMinuteRestartsAfterOneSecondAndDoublesFromThere) {
  // The three entries serve three starts in turn: one that lives until the file appears, one that
  // exits at once, and one that stays up.
  fake.scenario({{"paired", true},
                 {"serve", Json::array({{{"steps", {{{"out", "up"}}, {{"waitFile", "release"}}}},
                                         {"exit", 1}},
                                        {{"steps", Json::array()}, {"exit", 1}},
                                        {{"steps", {{{"out", "steady"}}}}, {"exit", "stay"}}})}});
  run(supervisor->probe());
  ASSERT_EQ(call("reconnect"), Reply(nullptr));
  ASSERT_TRUE(wait_for_line("up"));
  // The fake clock does not follow real time, so this is what makes the first run 90 s old. It has
  // to come after "up" shows the run has begun and before the release file lets it exit.
  clock->advance(90s);
  test::write_file(fake.home() / "release", "");
  ASSERT_TRUE(wait_for_line("steady"));
  // The first exit comes after 90 s and waits 1000. The second run starts and ends at the same
  // clock reading, so it counts as short and the delay doubles to 2000.
  EXPECT_EQ(clock->sleeps(), (std::vector<long>{1000, 2000}));
  EXPECT_TRUE(status()["running"]);
}

TEST_F(SupervisorTest, ReconnectOnAnUnpairedMachineStartsNothing) {
  fake.scenario({{"paired", false}});
  run(supervisor->probe());
  EXPECT_EQ(call("reconnect"),
            Reply(std::unexpected(
                "This machine isn't paired with anything, so there is nothing to start.")));
  EXPECT_TRUE(fake.calls_of("serve").empty());
  EXPECT_FALSE(fs::exists(pid_file_path()));
}

TEST_F(SupervisorTest, FailedRestartLandsInLastLineAndIsNotRetried) {
  fake.scenario(
      {{"paired", true},
       {"serve", {{"steps", {{{"out", "going"}}, {{"waitFile", "release"}}}}, {"exit", 1}}},
       {"status", {{"steps", Json::array()}, {"exit", 1}}}});
  run(supervisor->probe());  // no answer: the record stays unpaired...
  // ...so pair by the worker's own line; the script goes away before the restart.
  run(supervisor->handle_line("[kelo] serving 1 app"));
  ASSERT_EQ(call("reconnect"), Reply(nullptr));
  ASSERT_TRUE(wait_for_line("going"));
  // Removed while the first worker still waits for its release file, so that run is unaffected and
  // only the restart finds the script gone.
  fs::remove(fake.resources() / "runtime" / "worker.mjs");
  test::write_file(fake.home() / "release", "");
  ASSERT_TRUE(wait_for_line(
      "could not restart the worker: The worker script is missing from this build. Reinstall "
      "Kelo."));
  // The single delay was slept before the failed restart; a retry would have added 2000.
  EXPECT_EQ(clock->sleeps(), std::vector<long>{1000});
  EXPECT_EQ(status()["running"], false);
}

TEST_F(SupervisorTest, LaunchOnAnUnpairedMachinePublishesAndSaysWhy) {
  testing::internal::CaptureStderr();
  run(supervisor->launch());
  const auto err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[kelo] the worker did not start: This machine isn't paired with anything, "
                     "so there is nothing to start.\n"),
            std::string::npos)
      << err;
  const auto published = shell.events_named("kelo://status");
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].payload["running"], false);
  EXPECT_EQ(published[0].payload["paired"], false);
}

TEST_F(SupervisorTest, LaunchWithoutTheWorkerRuntimeSaysWhyInTheRecord) {
  // The script goes first; with Node gone too, Node's sentence wins (it is checked first).
  const std::pair<std::string, std::string> cases[] = {
      {"worker.mjs", "[kelo] The worker script is missing from this build. Reinstall Kelo."},
      {"node" + std::string(program_suffix),
       "[kelo] The bundled Node runtime is missing. Reinstall Kelo."},
  };
  // Nothing is moved back between rounds, so the second round runs with both files gone.
  for (const auto& [file, line] : cases) {
    SCOPED_TRACE(file);
    // Moved aside, not removed: Windows keeps a program's file from being removed while any
    // process runs it, and other tests' workers may run the same Node.
    const auto runtime_file = fake.resources() / "runtime" / file;
    fs::rename(runtime_file, runtime_file.parent_path() / ("moved-aside-" + file));
    // Events pile up across rounds, so each launch is measured against the count before it.
    const auto before = shell.events_named("kelo://status").size();
    testing::internal::CaptureStderr();
    run(supervisor->launch());
    const auto err = testing::internal::GetCapturedStderr();
    // The probe logs the same sentence in both rounds; only `lastLine` tells which file is
    // missing.
    EXPECT_NE(err.find("[kelo] probe: the worker is missing from this build \u2014 cannot read "
                       "status\n"),
              std::string::npos)
        << err;
    const auto published = shell.events_named("kelo://status");
    ASSERT_EQ(published.size(), before + 1);
    EXPECT_EQ(published.back().payload["lastLine"], line);
    EXPECT_EQ(published.back().payload["running"], false);
    EXPECT_EQ(status()["lastLine"], line);
  }
  EXPECT_TRUE(fake.calls_of("serve").empty());
}

TEST_F(SupervisorTest, LinesThatAreNotUtf8AreReadLenientlyAndTheWorkerRunsOn) {
  fake.scenario(
      {{"paired", true},
       {"serve",
        {{"steps", {{{"rawBase64", "YmFkIP8gYnl0ZQo="}}, {{"out", "after"}}}}, {"exit", "stay"}}}});
  run(supervisor->probe());
  ASSERT_EQ(call("reconnect"), Reply(nullptr));
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character: it stands in for the invalid
  // byte and the text around it survives.
  ASSERT_TRUE(wait_for_line("bad \xEF\xBF\xBD byte"));
  ASSERT_TRUE(wait_for_line("after"));
  EXPECT_EQ(status()["running"], true);
  // No restart delay was slept, so "after" came from the same process that wrote the bad line.
  EXPECT_TRUE(clock->sleeps().empty());
}

}  // namespace
}  // namespace kelo::worker
