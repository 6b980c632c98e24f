/*
 * Drives the commands that drop one app's pairing or disconnect altogether, against a scripted
 * fake worker. Each test sets a scenario, sends commands through the fixture, then compares the
 * replies, the status events, the pid file and the arguments the fake worker recorded. What the
 * worker reports as remaining decides whether it goes on serving, while a failed or unclear answer
 * must leave the running process untouched. Disconnecting is stricter: it succeeds even when the
 * worker's own reset fails.
 */
#include <filesystem>

#include "supervisor_fixture.hpp"
#include "worker/home.hpp"

namespace kelo::worker {
namespace {

namespace fs = std::filesystem;

// Builds the script for one worker run: the steps it plays, such as lines on stdout or stderr, and
// then its exit code. The reset scenarios use it as well.
Json forget_script(Json steps, int exit = 0) {
  return {{"steps", std::move(steps)}, {"exit", exit}};
}

TEST_F(SupervisorTest, StandDownRestartsWhilePairingsRemainAndStopsWhenNoneDo) {
  // The two scripts serve the two commands in turn: the first leaves 2 pairings, the second 0. The
  // plain text line ahead of the first JSON line must be skipped over, not taken for the answer.
  fake.scenario({{"paired", true},
                 {"forget", Json::array({forget_script({{{"out", "[kelo] standing down"}},
                                                        {{"json", {{"remaining", 2}}}}}),
                                         forget_script({{{"json", {{"remaining", 0}}}}})})}});
  call("refresh");
  ASSERT_EQ(call("unpair_app", {{"appId", " notes "}, {"environment", "  "}}), Reply(nullptr));
  // The reply alone doesn't show that serving has begun, so the test waits for the recorded serve
  // call before it reads the status.
  EXPECT_TRUE(wait_for_calls("serve", 1));
  EXPECT_EQ(status()["running"], true);

  ASSERT_EQ(call("forget_app", {{"appId", "mail"}, {"environment", " staging "}}), Reply(nullptr));
  const auto last = shell.events_named("kelo://status").back().payload;
  EXPECT_EQ(last["running"], false);
  EXPECT_EQ(last["version"], "0.0.0-fake");  // probed after the stop
  EXPECT_FALSE(fs::exists(pid_file_path()));
  // Ids and environments are trimmed, and a blank environment drops the option altogether. The two
  // commands run the same worker verb; only forget_app adds --erase.
  EXPECT_EQ(fake.calls_of("forget"),
            (std::vector<std::vector<std::string>>{
                {"forget", "--app", "notes"},
                {"forget", "--app", "mail", "--environment", "staging", "--erase"}}));
}

TEST_F(SupervisorTest, StandDownFailuresLeaveTheWorkerAlone) {
  struct Case {
    const char* name;
    Json args;
    Json script;
    std::string error;
  };
  // The first JSON line is the answer, so a later line with a valid count doesn't rescue it. A
  // nonzero exit outweighs a JSON line that reports 0 remaining, and the trimmed stderr text
  // becomes the error. With nothing on stderr, a fixed sentence takes its place.
  const Case cases[] = {
      {"blank id", {{"appId", "  "}}, nullptr, "Which app? This one has no id."},
      {"first JSON line lacks remaining",
       {{"appId", "a"}},
       forget_script({{{"json", {{"ok", true}}}}, {{"json", {{"remaining", 1}}}}}),
       "The worker did not say what happened to that pairing."},
      {"negative remaining",
       {{"appId", "a"}},
       forget_script({{{"json", {{"remaining", -1}}}}}),
       "The worker did not say what happened to that pairing."},
      {"no JSON",
       {{"appId", "a"}},
       forget_script({{{"out", "done"}}}),
       "The worker did not say what happened to that pairing."},
      {"refusal on stderr",
       {{"appId", "a"}},
       forget_script({{{"err", "  no such app: a \n"}}, {{"json", {{"remaining", 0}}}}}, 4),
       "no such app: a"},
      {"silent refusal",
       {{"appId", "a"}},
       forget_script(Json::array(), 1),
       "The worker refused to stand that pairing down."},
      {"bad environment type",
       {{"appId", "a"}, {"environment", 3}},
       nullptr,
       "invalid args `environment` for command `unpair_app`: invalid type: integer `3`, expected "
       "a string"},
  };
  fake.scenario({{"paired", true}});
  call("refresh");
  ASSERT_EQ(call("reconnect"), Reply(nullptr));
  // Remembered so that the end of the test can tell an untouched worker from one that was stopped
  // and started again: both would show as running, but a new process would have written a new pid.
  const auto pid = read_pid_file().pid;
  for (const auto& c : cases) {
    // A null script marks a case that is turned away before the worker is run, so it needs no
    // scenario of its own.
    if (!c.script.is_null()) fake.scenario({{"paired", true}, {"forget", c.script}});
    EXPECT_EQ(call("unpair_app", c.args), Reply(std::unexpected(c.error))) << c.name;
  }
  EXPECT_EQ(read_pid_file().pid, pid);
  EXPECT_EQ(status()["running"], true);
  // Of the seven cases, the blank id and the wrongly typed environment never reach the worker,
  // which leaves five runs.
  EXPECT_EQ(fake.calls_of("forget").size(), 5u);
}

TEST_F(SupervisorTest, DisconnectFallsBackToEmptyingTheTokenFile) {
  // This scenario stays in force for the first two disconnects, so both of them take the fallback.
  fake.scenario({{"paired", true}, {"reset", forget_script(Json::array(), 1)}});
  call("refresh");
  ASSERT_EQ(call("reconnect"), Reply(nullptr));

  // Reset fails and there is no token file: still a success, with a fresh record.
  ASSERT_EQ(call("disconnect"), Reply(nullptr));
  EXPECT_FALSE(fs::exists(fake.home() / "worker.json"));
  auto last = shell.events_named("kelo://status").back().payload;
  EXPECT_EQ(last["running"], false);
  EXPECT_EQ(last["version"], "0.0.0-fake");

  // With a token file, the fallback empties it.
  test::write_file(fake.home() / "worker.json", R"({"token":"secret"})");
  ASSERT_EQ(call("disconnect"), Reply(nullptr));
  // The file is kept but holds an empty JSON object, so the token is gone.
  EXPECT_EQ(test::read_file(fake.home() / "worker.json"), "{}");

  // A reset that works leaves the file to the worker.
  fake.scenario({{"reset", forget_script({{{"writeFile", "worker.json"}, {"content", "{ }"}}})}});
  ASSERT_EQ(call("disconnect"), Reply(nullptr));
  // The space inside the braces tells the writers apart: the worker's script writes "{ }", while
  // the fallback would have left "{}".
  EXPECT_EQ(test::read_file(fake.home() / "worker.json"), "{ }");
  EXPECT_EQ(fake.calls_of("reset").size(), 3u);
}

}  // namespace
}  // namespace kelo::worker
