#include <filesystem>

#include "common/scoped_env.hpp"
#include "supervisor_fixture.hpp"
#include "support/build_system.hpp"

namespace kelo::worker {
namespace {

namespace fs = std::filesystem;

// Builds a full answer in which only the version varies, so a test can tell which answer was
// taken. The version is spliced into the JSON text unescaped; a quote or backslash in it would
// break the parse.
Json probe_answer(const char* version) {
  return Json::parse(R"({
    "version": ")" + std::string(version) +
                     R"(", "paired": true, "broker": "wss://probe/ws",
    "app": {"id": "notes", "name": "Notes", "extra": 1},
    "serving": [{"id": "notes", "name": "Notes", "environment": "staging",
                 "broker": "wss://a/ws", "live": true, "refused": true}],
    "runtimes": [{"id": "claude", "displayName": "Claude Code", "costClass": "subscription"}],
    "unusable": [],
    "policy": {"path": "/p.json", "roots": [], "allowTools": [], "askTools": [], "denyTools": [],
               "maxConcurrency": 2},
    "service": {"state": "running"}
  })");
}

Json status_script(Json steps, int exit = 0) {
  return {{"steps", std::move(steps)}, {"exit", exit}};
}

TEST_F(SupervisorTest, StatusBeforeAnyProbeIsTheEmptyRecord) {
  const auto reply = call("status");
  ASSERT_TRUE(reply);
  // Compared as text, so the order of the keys is checked along with their empty values.
  EXPECT_EQ(compact(*reply),
            R"({"running":false,"paired":false,"connected":false,"broker":null,"version":null,)"
            R"("app":null,"apps":[],"serving":[],"machine":{"hostname":null,"platform":"",)"
            R"("arch":"","memory":null},"runtimes":[],"unusable":[],"policy":null,)"
            R"("service":null,"lastLine":null,"owner":null,"paused":false})");
  EXPECT_TRUE(shell.events().empty());
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(SupervisorTest, RefreshFindsTheAnswerAmongLogLinesAndMergesIt) {
  // The long line is three million opening braces, each of which could pass for the start of an
  // answer, and the search must still get beyond it. Two complete answers follow, and the first
  // one wins, hence version 1.0.0 below.
  fake.scenario({{"status", status_script({{{"out", "[kelo] reading state"}},
                                           {{"out", std::string(3'000'000, '{')}},
                                           {{"json", probe_answer("1.0.0")}},
                                           {{"json", probe_answer("2.0.0")}}})}});
  const auto reply = call("refresh");
  ASSERT_TRUE(reply);
  const Json record = Json::parse(compact(*reply));
  EXPECT_EQ(record["version"], "1.0.0");
  EXPECT_EQ(record["broker"], "wss://probe/ws");
  // The record keeps its own set of keys: `extra` from the answer is dropped, and keys the answer
  // lacks come out as null.
  EXPECT_EQ(record["app"], Json::parse(R"({"icon":null,"id":"notes","name":"Notes",)"
                                       R"("pairedAt":null,"revivev":null})"));
  // The worker's own live/refused say nothing: only lines do.
  EXPECT_EQ(record["serving"][0]["live"], nullptr);
  EXPECT_EQ(record["serving"][0]["refused"], false);
  EXPECT_EQ(record["machine"]["platform"], build_system);
  EXPECT_TRUE(record["machine"]["arch"] == "x86_64" || record["machine"]["arch"] == "aarch64");
  EXPECT_EQ(record["machine"]["memory"], nullptr);
  // The answer's runtime has neither key, so both show their defaults.
  EXPECT_EQ(record["runtimes"][0]["models"], Json::array());
  EXPECT_EQ(record["runtimes"][0]["choosesModel"], false);
  ASSERT_EQ(shell.events_named("kelo://status").size(), 1u);
  // The caller and the shell get the same record, down to the text.
  EXPECT_EQ(shell.events_named("kelo://status")[0].text, compact(*reply));

  // Lines that came since are kept; a line about the entry's connection shows on the next probe.
  run(supervisor->handle_line("[kelo] [Notes (staging)] connected to wss://a/ws"));
  // The probe's answer has not changed, so `live` going from null to true comes from the
  // connection line.
  const auto again = Json::parse(compact(*call("refresh")));
  EXPECT_EQ(again["serving"][0]["live"], true);
  EXPECT_EQ(again["lastLine"], "[kelo] [Notes (staging)] connected to wss://a/ws");

  // Lines handed over together are applied in order, each published.
  const auto published = shell.events_named("kelo://status").size();
  run(supervisor->handle_lines(
      {"[kelo] [Notes (staging)] reconnecting in 2s", "[kelo] heartbeat ok"}));
  const auto statuses = shell.events_named("kelo://status");
  ASSERT_EQ(statuses.size(), published + 2);
  // The earlier count doubles as the index of the first new event: with 3 events before, the two
  // new ones sit at 3 and 4.
  EXPECT_EQ(Json::parse(statuses[published].text)["lastLine"],
            "[kelo] [Notes (staging)] reconnecting in 2s");
  EXPECT_EQ(Json::parse(statuses.back().text)["lastLine"], "[kelo] heartbeat ok");
}

TEST_F(SupervisorTest, ProbeWithoutAnAnswerLogsWhyAndRefreshesOnlyTheMachine) {
  const std::string hostname_env = "kelo-test-host";
  const test::ScopedEnv computer_name("COMPUTERNAME", hostname_env.c_str());
  // One script for each refresh: a good answer, then a failing run whose output holds broken JSON
  // and an array instead of an object, then a run that says nothing and exits with 0.
  fake.scenario({{"status", Json::array({status_script({{{"json", probe_answer("1.0.0")}}}),
                                         status_script({{{"out", "garbage {"}},
                                                        {{"json", Json::array({1, 2})}},
                                                        {{"err", "first"}},
                                                        {{"err", "the database is locked"}}},
                                                       1),
                                         status_script(Json::array(), 0)})}});
  // Gives the record a version to keep; without it the checks below could not tell kept values
  // from empty ones.
  call("refresh");
  testing::internal::CaptureStderr();
  const auto kept = Json::parse(compact(*call("refresh")));
  const auto silent = Json::parse(compact(*call("refresh")));
  const auto err = testing::internal::GetCapturedStderr();
  // Of the two lines on standard error, the log quotes the last.
  EXPECT_NE(err.find("[kelo] probe: no status came back (exit code: 1) \u2014 the database is "
                     "locked\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[kelo] probe: no status came back (exit code: 0) \u2014 nothing on "
                     "stderr\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(kept["version"], "1.0.0");
  EXPECT_EQ(kept["machine"]["hostname"], hostname_env);
  EXPECT_EQ(silent["version"], "1.0.0");
  // A probe that ran but gave no answer still publishes, so three refreshes make three events.
  EXPECT_EQ(shell.events_named("kelo://status").size(), 3u);
}

TEST_F(SupervisorTest, MissingScriptOnlyLogsAndPublishesNothing) {
  fs::remove(fake.resources() / "runtime" / "worker.mjs");
  testing::internal::CaptureStderr();
  const auto reply = call("refresh");
  const auto err = testing::internal::GetCapturedStderr();
  // The call still succeeds although nothing could be read; the failure shows only in the log.
  EXPECT_TRUE(reply);
  EXPECT_NE(err.find("[kelo] probe: the worker is missing from this build \u2014 cannot read "
                     "status\n"),
            std::string::npos);
  EXPECT_TRUE(shell.events().empty());
}

TEST_F(SupervisorTest, PairStartKeepsItsBrokerOverTheProbesUntilAStop) {
  // The login process stays up, so the pairing is still under way when the refresh runs.
  fake.scenario({{"status", status_script({{{"json", probe_answer("1.0.0")}}})},
                 {"login", {{"steps", Json::array()}, {"exit", "stay"}}}});
  ASSERT_EQ(call("pair", {{"broker", "wss://from-link/ws"}}), Reply(nullptr));
  EXPECT_EQ(Json::parse(compact(*call("refresh")))["broker"], "wss://from-link/ws");
  ASSERT_EQ(call("pause"), Reply(nullptr));
  // Once the pause has ended the pairing, the probe's broker shows again.
  EXPECT_EQ(status()["broker"], "wss://probe/ws");
}

}  // namespace
}  // namespace kelo::worker
