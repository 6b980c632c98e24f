/*
 * Checks how the worker's status answer is found in mixed output, read strictly, merged into the
 * record and written out again. Output is searched line by line, and a line counts only if it
 * reads as a complete probe. Merging fills the status record but keeps what belongs to the running
 * worker, and the last test fixes the exact JSON text of that record.
 */
#include <gtest/gtest.h>

#include "worker/probe_answer.hpp"

namespace kelo::worker {
namespace {

// Holds only members a probe can't do without; the tests add optional ones or take one away.
Json minimal_probe() {
  return Json::parse(R"({
    "version": "1.2.3", "paired": true,
    "runtimes": [], "unusable": [],
    "policy": {"path": "/p.json", "roots": [], "allowTools": [], "askTools": [], "denyTools": [],
               "maxConcurrency": 1},
    "service": {"state": "running"}
  })");
}

// The base is taken by value, so the caller's object stays as it was and calls can be nested.
Json with(Json base, const char* key, Json value) {
  base[key] = std::move(value);
  return base;
}

Json without(Json base, const char* key) {
  base.erase(key);
  return base;
}

TEST(ProbeAnswer, ReadsRequiredMembersAndRejectsWrongShapes) {
  const Json policy = minimal_probe()["policy"];
  // Each row spoils one thing in an otherwise valid answer. Required lists and objects may not be
  // null either, and maxConcurrency must be a whole number from 0 up to 4294967295, so 4294967296
  // is one too many.
  const std::pair<const char*, Json> rejected[] = {
      {"no version", without(minimal_probe(), "version")},
      {"no paired", without(minimal_probe(), "paired")},
      {"no runtimes", without(minimal_probe(), "runtimes")},
      {"null unusable", with(minimal_probe(), "unusable", nullptr)},
      {"no policy", without(minimal_probe(), "policy")},
      {"null policy", with(minimal_probe(), "policy", nullptr)},
      {"null service", with(minimal_probe(), "service", nullptr)},
      {"paired as text", with(minimal_probe(), "paired", "yes")},
      {"app without a name", with(minimal_probe(), "app", Json{{"id", "a"}})},
      {"serving without a broker",
       with(minimal_probe(), "serving", Json::array({Json{{"id", "a"}}}))},
      {"negative concurrency", with(minimal_probe(), "policy", with(policy, "maxConcurrency", -1))},
      {"concurrency past 32 bits",
       with(minimal_probe(), "policy", with(policy, "maxConcurrency", 4294967296ull))},
      {"fractional concurrency",
       with(minimal_probe(), "policy", with(policy, "maxConcurrency", 1.5))},
      {"default model not text",
       with(minimal_probe(), "policy", with(policy, "defaultModels", Json{{"claude", 3}}))},
      {"runtime without cost class",
       with(minimal_probe(), "runtimes", Json::array({Json{{"id", "c"}, {"displayName", "C"}}}))},
      {"owner without signedIn", with(minimal_probe(), "owner", Json::object())},
      {"array one short", Json::array({"1", true, nullptr, nullptr, nullptr, nullptr, Json::array(),
                                       Json::array(), policy, Json{{"state", "x"}}})},
      {"a number", Json(5)},
  };
  for (const auto& [name, value] : rejected) EXPECT_FALSE(read_probe(value)) << name;

  // Unknown members are ignored, which lets a worker report more than this reader knows.
  const auto accepted = read_probe(
      with(with(minimal_probe(), "unknownKey", Json::array()), "owner", Json{{"signedIn", true}}));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->version, "1.2.3");
  // Left out of the answer, so it reads as false, just as the missing apps list reads as empty.
  EXPECT_FALSE(accepted->owner->operator_);
  EXPECT_TRUE(accepted->apps.empty());
  EXPECT_FALSE(accepted->broker);
}

TEST(ProbeAnswer, ArrayFormTakesTheElevenValuesInOrder) {
  const Json base = minimal_probe();
  // Values are matched by position, so the optional ones need an explicit null to keep the later
  // ones in place. The ten-value array in the test above is rejected.
  const Json array = Json::array({"9.9", false, "wss://b", Json{{"id", "a"}, {"name", "A"}},
                                  nullptr, Json::array(), base["runtimes"], base["unusable"],
                                  base["policy"], base["service"], nullptr});
  const auto probe = read_probe(array);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->version, "9.9");
  EXPECT_EQ(probe->broker, "wss://b");
  EXPECT_EQ(probe->app->name, "A");
}

TEST(ProbeAnswer, FirstLineThatReadsWhollyWins) {
  const std::string good = compact(minimal_probe());
  const std::string other = compact(with(minimal_probe(), "version", "second"));
  // The log line is not JSON, the next object lacks its policy, and the third line has text after
  // the object. The fourth, with its spaces and carriage return trimmed, is the first that reads
  // wholly, so "second" is not used.
  const std::string output = "[kelo] starting\n" + compact(without(minimal_probe(), "policy")) +
                             "\n" + good + " trailing\n  " + good + "  \r\n" + other + "\n";
  const auto probe = find_probe_answer(output);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->version, "1.2.3");
  EXPECT_FALSE(find_probe_answer("nothing\n{\"version\":\n"));
}

TEST(ProbeAnswer, MergeKeepsTheBrokerOfTheRunningStart) {
  Status status;
  status.broker = "wss://from-start";
  status.last_line = "kept";
  auto probe = *read_probe(with(minimal_probe(), "broker", "wss://from-probe"));
  // The record already has a broker, so the probe's is dropped, while the version is taken over.
  // The last line is not part of a probe and stays.
  merge_probe(status, probe);
  EXPECT_EQ(status.broker, "wss://from-start");
  EXPECT_EQ(status.version, "1.2.3");
  EXPECT_EQ(status.last_line, "kept");
  // A fresh record has no broker, so here the probe's value fills the gap.
  Status reset;
  merge_probe(reset, probe);
  EXPECT_EQ(reset.broker, "wss://from-probe");
}

// Only the final stderr line is quoted, without its line ending: "first\nlast words\r\n" gives
// "last words". Empty stderr gets a fixed phrase instead.
TEST(ProbeAnswer, NoAnswerMessageNamesTheExitAndTheLastStderrLine) {
  EXPECT_EQ(no_answer_message("exit code: 1", "first\nlast words\r\n"),
            "probe: no status came back (exit code: 1) \u2014 last words");
  EXPECT_EQ(no_answer_message("exit code: 0", ""),
            "probe: no status came back (exit code: 0) \u2014 nothing on stderr");
}

// The text is compared whole, so member order counts. Empty optionals are written as null rather
// than left out, and the default models come out sorted by key, "a" before "z", although they were
// given the other way round.
TEST(StatusRecord, SerialisesSixteenKeysInOrderWithChildRecordsComplete) {
  Status status;
  status.serving = {Serving{std::nullopt, "Notes", std::nullopt, "wss://b", false, std::nullopt}};
  status.owner = Owner{true, std::nullopt, std::nullopt, false};
  status.policy = Policy{};
  status.policy->default_models = {{"z", "1"}, {"a", "2"}};
  EXPECT_EQ(
      to_compact_json(status),
      R"({"running":false,"paired":false,"connected":false,"broker":null,"version":null,)"
      R"("app":null,"apps":[],"serving":[{"id":null,"name":"Notes","environment":null,)"
      R"("broker":"wss://b","refused":false,"live":null}],"machine":{"hostname":null,)"
      R"("platform":"","arch":"","memory":null},"runtimes":[],"unusable":[],"policy":{"path":"",)"
      R"("roots":[],"allowTools":[],"askTools":[],"denyTools":[],"maxConcurrency":0,)"
      R"("defaultModels":{"a":"2","z":"1"},"preferRuntime":null,"browser":false,)"
      R"("permissionMode":null,"approver":null},"service":null,"lastLine":null,)"
      R"("owner":{"signedIn":true,"machineId":null,"since":null,"operator":false},"paused":false})");
}

}  // namespace
}  // namespace kelo::worker
