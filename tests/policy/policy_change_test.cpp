// What each kind of change does to the rules, and the sentences when it is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policy/policy_change.hpp"
#include "system_folder.hpp"

namespace kelo::policy {
namespace {

std::expected<Json, std::string> changed(Json rules, const Change& change) {
  if (auto applied = apply_change(rules, change); !applied) return std::unexpected(applied.error());
  return rules;
}

std::vector<std::string> names(std::size_t count, const std::string& prefix = "T") {
  std::vector<std::string> tools;
  for (std::size_t i = 0; i < count; ++i) tools.push_back(prefix + std::to_string(i));
  return tools;
}

TEST(ToolsChange, MovesToolsBetweenListsAndRoutesQuestionsToTheDesktop) {
  const auto rules = Json::parse(
      R"({"allowTools":["Read","Bash",7],"askTools":"not a list","denyTools":["Bash","Web"]})");
  const auto moved = changed(rules, ToolsChange{{"Bash"}, ToolList::ask});
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, Json::parse(R"({"allowTools":["Read"],"askTools":["Bash"],
      "denyTools":["Web"],"permissionMode":"ask","approver":"desktop"})"));
}

TEST(ToolsChange, RoutingKeepsAnAskModeAndARemoteApprover) {
  const struct {
    const char* before;
    const char* mode;
    const char* approver;
  } cases[] = {
      {R"({"permissionMode":"ask","approver":"remote"})", "ask", "remote"},
      {R"({"permissionMode":"auto","approver":"phone"})", "ask", "desktop"},
      {R"({"permissionMode":"Ask","approver":"Remote"})", "ask", "desktop"},
      {R"({"permissionMode":1,"approver":null})", "ask", "desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    const auto after = changed(Json::parse(c.before), ToolsChange{{"Bash"}, ToolList::ask});
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["permissionMode"], c.mode);
    EXPECT_EQ((*after)["approver"], c.approver);
  }
}

TEST(ToolsChange, EmptyingTheAskListLeavesRoutingAlone) {
  const auto after = changed(Json::parse(R"({"askTools":["Bash"],"permissionMode":"auto"})"),
                             ToolsChange{{"Bash"}, ToolList::deny});
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, Json::parse(R"({"allowTools":[],"askTools":[],"denyTools":["Bash"],
      "permissionMode":"auto"})"));
}

TEST(ToolsChange, AToolNamedTwiceIsAppendedTwice) {
  const auto after = changed(Json::object(), ToolsChange{{"Bash", "Bash"}, ToolList::allow});
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["allowTools"], Json::parse(R"(["Bash","Bash"])"));
}

TEST(ToolsChange, ChecksTheNamesBeforeChangingAnything) {
  const auto long_name = std::string(64, 'a');
  const struct {
    std::vector<std::string> tools;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {{}, "No permission was named."},
      {names(65), "That is not a permission this machine can hold."},
      {{"Bash", "web.fetch"}, "That is not a permission this machine can hold."},
      {{"Web Fetch"}, "That is not a permission this machine can hold."},
      {{""}, "That is not a permission this machine can hold."},
      {{long_name + "a"}, "That is not a permission this machine can hold."},
      {{"Bäsh"}, "That is not a permission this machine can hold."},
      {names(64), nullptr},
      {{long_name, "mcp__files-read_2"}, nullptr},
  };
  const auto before = Json::parse(R"({"allowTools":["Read"],"extra":1})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tools.size());
    auto rules = before;
    const auto applied = apply_change(rules, ToolsChange{c.tools, ToolList::deny});
    if (c.refusal == nullptr) {
      EXPECT_TRUE(applied);
      continue;
    }
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), c.refusal);
    EXPECT_EQ(rules, before);
  }
}

TEST(ConcurrencyChange, KeepsTheValueBetweenOneAndSixtyFour) {
  const std::pair<std::uint32_t, int> cases[] = {{0, 1},   {1, 1},    {7, 7},           {63, 63},
                                                 {64, 64}, {100, 64}, {4294967295u, 64}};
  for (const auto& [given, saved] : cases) {
    const auto after = changed(Json::object(), ConcurrencyChange{given});
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, Json({{"maxConcurrency", saved}})) << given;
  }
}

TEST(RootChange, ReplacesTheRootsWithOneAbsoluteFolder) {
  const auto work = test::system_folder("/srv/Work");
  const auto after =
      changed(Json::parse(R"({"roots":["/a","/b"],"defaultCwd":"/a"})"), RootChange{work});
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, Json({{"roots", Json::array({work})}, {"defaultCwd", work}}));

  const std::string refused_folders[] = {
      "Work", "\\Work", "   ", "", " " + test::system_folder("/Work"), test::other_system_folder()};
  for (const auto& folder : refused_folders) {
    SCOPED_TRACE(folder);
    const auto refused = changed(Json::object(), RootChange{folder});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "That isn't a folder on this machine.");
  }
}

TEST(DefaultModelChange, SetsAndForgetsARuntimesModel) {
  const auto set = changed(Json::parse(R"({"defaultModels":"junk"})"),
                           DefaultModelChange{"ollama", "llama3.1:8b"});
  ASSERT_TRUE(set);
  EXPECT_EQ(*set, Json::parse(R"({"defaultModels":{"ollama":"llama3.1:8b"}})"));

  const auto forgot = changed(Json::parse(R"({"defaultModels":{"ollama":"x","codex":"y"}})"),
                              DefaultModelChange{"ollama", ""});
  ASSERT_TRUE(forgot);
  EXPECT_EQ(*forgot, Json::parse(R"({"defaultModels":{"codex":"y"}})"));

  const auto untouched =
      changed(Json::parse(R"({"defaultModels":[1]})"), DefaultModelChange{"ollama", ""});
  ASSERT_TRUE(untouched);
  EXPECT_EQ(*untouched, Json::parse(R"({"defaultModels":[1]})"));

  EXPECT_TRUE(changed(Json::object(), DefaultModelChange{"ollama", std::string(200, 'm')}));
}

TEST(DefaultModelChange, RefusesBadRuntimesAndModelNames) {
  const struct {
    const char* runtime;
    std::string model;
    const char* refusal;
  } cases[] = {
      {"oll ama", "llama3", "That isn't a runtime on this machine."},
      {"", "", "That isn't a runtime on this machine."},
      {"ollama", "../x", "That isn't a model name."},
      {"ollama", "a..b", "That isn't a model name."},
      {"ollama", "a b", "That isn't a model name."},
      {"ollama", "a\"b", "That isn't a model name."},
      {"ollama", "a\\b", "That isn't a model name."},
      {"ollama", "modèle", "That isn't a model name."},
      {"ollama", std::string(201, 'm'), "That isn't a model name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const auto refused = changed(Json::object(), DefaultModelChange{c.runtime, c.model});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.refusal);
  }
}

TEST(PreferRuntimeChange, SetsRemovesAndRefuses) {
  const auto set = changed(Json::object(), PreferRuntimeChange{"claude-code"});
  ASSERT_TRUE(set);
  EXPECT_EQ(*set, Json({{"preferRuntime", "claude-code"}}));

  const auto removed =
      changed(Json::parse(R"({"preferRuntime":"codex","x":1})"), PreferRuntimeChange{""});
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, Json({{"x", 1}}));

  const auto refused = changed(Json::object(), PreferRuntimeChange{"claude code"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That isn't an AI on this machine.");
}

TEST(BrowserChange, TurningItOnRoutesQuestionsToTheDesktop) {
  const auto on = changed(Json::object(), BrowserChange{true});
  ASSERT_TRUE(on);
  EXPECT_EQ(*on, Json::parse(R"({"browser":true,"permissionMode":"ask","approver":"desktop"})"));
  const auto off = changed(Json::parse(R"({"permissionMode":"auto"})"), BrowserChange{false});
  ASSERT_TRUE(off);
  EXPECT_EQ(*off, Json::parse(R"({"browser":false,"permissionMode":"auto"})"));
}

TEST(ChangeRecord, DecodesEveryKind) {
  const auto tools = decode_change(Json::parse(R"({"kind":"tools","tools":["Bash"],"to":"ask"})"));
  ASSERT_TRUE(tools);
  EXPECT_EQ(std::get<ToolsChange>(*tools).tools, std::vector<std::string>{"Bash"});
  EXPECT_EQ(std::get<ToolsChange>(*tools).to, ToolList::ask);

  const auto concurrency =
      decode_change(Json::parse(R"({"kind":"concurrency","value":4294967295})"));
  ASSERT_TRUE(concurrency);
  EXPECT_EQ(std::get<ConcurrencyChange>(*concurrency).value, 4294967295u);

  const auto model = decode_change(
      Json::parse(R"({"kind":"defaultModel","runtime":"ollama","model":"","extra":[1]})"));
  ASSERT_TRUE(model);
  EXPECT_EQ(std::get<DefaultModelChange>(*model).runtime, "ollama");

  EXPECT_TRUE(std::holds_alternative<RootChange>(
      *decode_change(Json::parse(R"({"kind":"root","path":"/w"})"))));
  EXPECT_TRUE(std::holds_alternative<PreferRuntimeChange>(
      *decode_change(Json::parse(R"({"kind":"preferRuntime","runtime":""})"))));
  EXPECT_TRUE(
      std::get<BrowserChange>(*decode_change(Json::parse(R"({"kind":"browser","on":true})"))).on);
}

TEST(ChangeRecord, GivesTheDecodersReasonForBadRecords) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("tools")", "invalid type: string \"tools\", expected a change record"},
      {R"({})", "missing field `kind`"},
      {R"({"kind":3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"kind":"Tools"})",
       "unknown variant `Tools`, expected one of `tools`, `concurrency`, `root`, `defaultModel`, "
       "`preferRuntime`, `browser`"},
      {R"({"kind":"tools","to":"ask"})", "missing field `tools`"},
      {R"({"kind":"tools","tools":"Bash","to":"ask"})",
       "invalid type: string \"Bash\", expected a sequence"},
      {R"({"kind":"tools","tools":["Bash",1],"to":"ask"})",
       "invalid type: integer `1`, expected a string"},
      {R"({"kind":"tools","tools":["Bash"]})", "missing field `to`"},
      {R"({"kind":"tools","tools":["Bash"],"to":"never"})",
       "unknown variant `never`, expected one of `allow`, `ask`, `deny`"},
      {R"({"kind":"concurrency","value":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"concurrency","value":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"concurrency","value":2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"kind":"concurrency","value":"2"})", "invalid type: string \"2\", expected u32"},
      {R"({"kind":"root","path":null})", "invalid type: null, expected a string"},
      {R"({"kind":"defaultModel","runtime":"ollama"})", "missing field `model`"},
      {R"({"kind":"browser","on":"yes"})", "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& [record, reason] : cases) {
    SCOPED_TRACE(record);
    const auto decoded = decode_change(Json::parse(record));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), reason);
  }
}

}  // namespace
}  // namespace kelo::policy
