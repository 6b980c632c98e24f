#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <regex>
#include <thread>

#include "app/core.hpp"
#include "common/fake_worker.hpp"
#include "common/page_contract.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"

namespace kelo {
namespace {

// The whole core as the program assembles it, over a recording shell and the fake worker. The
// worker is stopped again at the end, should a command have started it.
struct Surface {
  test::FakeWorker fake;
  test::RecordingShell shell;
  Runtime runtime;
  CommandTable table{runtime};
  std::unique_ptr<Core> core = assemble_core(table, runtime, shell, fake.resources());

  ~Surface() { test::run_sync(runtime, core->supervisor.stop()); }
};

// The command names of `interface Commands { … }` in the page's contract.
std::vector<std::string> page_command_names() {
  auto names = test::page_contract_names("export interface Commands {", "\n}",
                                         std::regex(R"(\n  ([a-z_]+): \{)"));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CommandSurface, TheTableHasExactlyThePagesCommands) {
  Surface surface;
  const auto page = page_command_names();
  ASSERT_FALSE(page.empty()) << "no command list found in " << KELO_PAGE_CONTRACT;
  EXPECT_EQ(surface.table.names(), page);
}

struct DispatchCase {
  const char* command;
  const char* args;
  Reply expected;
};

TEST(CommandSurface, AnswersWithTheShellTextsAndTheCommandsOwnReplies) {
  Surface surface;
  const DispatchCase cases[] = {
      {"Status", "{}", std::unexpected("Command Status not found")},
      {"", "{}", std::unexpected("Command  not found")},
      {"decline_pairing", R"({"broker":"wss://b"})",
       std::unexpected("invalid args `nonce` for command `decline_pairing`: command "
                       "decline_pairing missing required key nonce")},
      {"decline_pairing", R"({"broker":"wss://b","nonce":null})",
       std::unexpected("invalid args `nonce` for command `decline_pairing`: command "
                       "decline_pairing missing required key nonce")},
      {"decline_pairing", R"({"nonce":"n","broker":5})",
       std::unexpected("invalid args `broker` for command `decline_pairing`: invalid type: "
                       "integer `5`, expected a string")},
      {"decline_pairing", R"({"broker":"wss://b","nonce":"n"})", nullptr},
      {"answer_approval", R"({"approvalId":"a","decision":"allow","remember":"yes"})",
       std::unexpected("invalid args `remember` for command `answer_approval`: invalid type: "
                       "string \"yes\", expected a boolean")},
      {"answer_approval", R"({"approvalId":"a","remember":true})",
       std::unexpected("invalid args `decision` for command `answer_approval`: command "
                       "answer_approval missing required key decision")},
      {"unpair_app", R"({"appId":"x","environment":false})",
       std::unexpected("invalid args `environment` for command `unpair_app`: invalid type: "
                       "boolean `false`, expected a string")},
      {"forget_app", R"({"environment":"dev"})",
       std::unexpected("invalid args `appId` for command `forget_app`: command forget_app "
                       "missing required key appId")},
      {"set_start_at_login", R"({"on":null})",
       std::unexpected("invalid args `on` for command `set_start_at_login`: command "
                       "set_start_at_login missing required key on")},
      {"set_policy", R"({"change":[]})",
       std::unexpected("invalid args `change` for command `set_policy`: invalid type: sequence, "
                       "expected a change record")},
      {"pull_model", R"({"runtime":"ollama","model":{}})",
       std::unexpected("invalid args `model` for command `pull_model`: invalid type: map, "
                       "expected a string")},
      {"dev_reset", "{}", std::unexpected("Not in a release build.")},
      {"dev_restore", "{}", std::unexpected("Not in a release build.")},
      {"dev_can_restore", "{}", false},
      {"tint", R"({"hex":"#0a0a0c"})", nullptr},
      {"tint", R"({"hex":null})", nullptr},
      {"tint", "{}", nullptr},
      {"tint", R"({"hex":1.5})",
       std::unexpected("invalid args `hex` for command `tint`: invalid type: floating point "
                       "`1.5`, expected a string")},
      {"detach", "{}", nullptr},
      {"go_back", "{}", nullptr},
  };
  for (const auto& c : cases) {
    const auto reply = test::call(surface.table, c.command, Json::parse(c.args));
    EXPECT_EQ(reply, c.expected) << c.command << " " << c.args;
  }
  // The commands that act did so, once each.
  EXPECT_EQ(surface.fake.calls_of("decline").size(), 1u);
  EXPECT_EQ(surface.shell.panel_operations(), std::vector<std::string>{"minimise"});
}

struct RememberCase {
  const char* args;
  bool remember;
};

TEST(CommandSurface, AnAnswersRememberReachesTheWaitingRequestAsDecoded) {
  Surface surface;
  const RememberCase cases[] = {
      {R"({"approvalId":"a","decision":"allow","remember":null})", false},
      {R"({"approvalId":"a","decision":"allow"})", false},
      {R"({"approvalId":"a","decision":"allow","remember":true})", true},
  };
  auto& approvals = *surface.core->state.approvals;
  for (const auto& c : cases) {
    auto [slot, waiting] = make_one_shot<approver::Answer>();
    test::run_sync(surface.runtime, approvals.insert("a", "t", std::move(slot)));
    EXPECT_EQ(test::call(surface.table, "answer_approval", Json::parse(c.args)), nullptr) << c.args;
    const auto answer = test::run_sync(surface.runtime, waiting.receive());
    ASSERT_TRUE(answer) << c.args;
    EXPECT_TRUE(answer->allow) << c.args;
    EXPECT_EQ(answer->remember, c.remember) << c.args;
  }
}

TEST(CommandSurface, CommandsAnsweredAtOnceRunOnTheCallingThread) {
  Surface surface;
  std::thread::id answered_on;
  surface.table.call("dev_can_restore", Json::object(),
                     [&](Reply) { answered_on = std::this_thread::get_id(); });
  EXPECT_EQ(answered_on, std::this_thread::get_id());
}

TEST(CommandSurface, BackgroundCommandsRunConcurrently) {
  Surface surface;
  std::promise<void> first_started;
  std::promise<void> release_first;
  auto release = release_first.get_future().share();
  surface.table.add("slow", [&](Json) -> asio::awaitable<Reply> {
    first_started.set_value();
    auto wait_for_release = [release] { release.wait(); };
    co_await surface.runtime.run_blocking(std::move(wait_for_release));
    co_return "slow";
  });
  std::promise<Reply> slow_reply;
  surface.table.call("slow", Json::object(), [&](Reply r) { slow_reply.set_value(r); });
  first_started.get_future().wait();
  // The slow command still runs; another background command answers meanwhile.
  EXPECT_EQ(test::call(surface.table, "dev_reset"), std::unexpected("Not in a release build."));
  release_first.set_value();
  EXPECT_EQ(slow_reply.get_future().get(), "slow");
}

TEST(CommandSurface, AFailureWithoutASentenceStillAnswersThePage) {
  Surface surface;
  surface.table.add("broken", [](Json) -> asio::awaitable<Reply> {
    throw std::runtime_error("disk on fire");
    co_return nullptr;
  });
  EXPECT_EQ(test::call(surface.table, "broken"),
            std::unexpected("Something went wrong in Kelo: disk on fire"));
}

}  // namespace
}  // namespace kelo
