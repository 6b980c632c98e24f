#include <gtest/gtest.h>

#include <thread>

#include "app/window_commands.hpp"
#include "common/run_sync.hpp"
#include "support/command_args.hpp"
#include "worker/reset_commands.hpp"

namespace kelo {
namespace {

// A table with the commands of this build plus two that decode arguments the way the commands
// with keys do.
struct Surface {
  Runtime runtime;
  CommandTable table{runtime};
  Surface() {
    worker::add_reset_commands(table);
    add_window_commands(table);
    table.add("decline_pairing", [](Json args) -> asio::awaitable<Reply> {
      CommandArgs decode("decline_pairing", args);
      auto broker = decode.text("broker");
      if (!broker) co_return std::unexpected(broker.error());
      auto nonce = decode.text("nonce");
      if (!nonce) co_return std::unexpected(nonce.error());
      co_return nullptr;
    });
    table.add("answer_approval", [](Json args) -> asio::awaitable<Reply> {
      CommandArgs decode("answer_approval", args);
      auto id = decode.text("approvalId");
      if (!id) co_return std::unexpected(id.error());
      auto remember = decode.optional_flag("remember");
      if (!remember) co_return std::unexpected(remember.error());
      co_return remember->value_or(false);
    });
  }
};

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
      {"answer_approval", R"({"approvalId":"a","remember":"yes"})",
       std::unexpected("invalid args `remember` for command `answer_approval`: invalid type: "
                       "string \"yes\", expected a boolean")},
      {"answer_approval", R"({"approvalId":"a","remember":null})", false},
      {"answer_approval", R"({"approvalId":"a"})", false},
      {"answer_approval", R"({"approvalId":"a","remember":true})", true},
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
  };
  for (const auto& c : cases) {
    const auto reply = test::call(surface.table, c.command, Json::parse(c.args));
    EXPECT_EQ(reply, c.expected) << c.command << " " << c.args;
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
