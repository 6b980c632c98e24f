// set_policy as the page calls it: the rules file the status names, then restart and probe.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "common/run_sync.hpp"
#include "common/temp_folder.hpp"
#include "policy/policy_commands.hpp"
#include "system_folder.hpp"
#include "worker/worker_access.hpp"

namespace kelo::policy {
namespace {

namespace fs = std::filesystem;
using test::call;
using test::read_file;
using test::TempFolder;
using test::write_file;

// Stands in for the worker supervisor: a status record to hand out, and a log of what it was
// asked to do.
class RecordingWorker : public worker::WorkerAccess {
 public:
  void set_rules_path(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    status_ = OrderedJson::object();
    status_["running"] = true;
    if (path) status_["policy"] = OrderedJson{{"path", *path}, {"roots", OrderedJson::array()}};
  }
  void fail_start_with(std::string sentence) {
    std::lock_guard lock(mutex_);
    start_failure_ = std::move(sentence);
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  asio::awaitable<std::expected<void, std::string>> start(
      std::optional<std::string> broker, std::optional<std::string> nonce) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(broker || nonce ? "start login" : "start");
    if (start_failure_) co_return std::unexpected(*start_failure_);
    co_return std::expected<void, std::string>();
  }
  asio::awaitable<void> probe() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("probe");
    co_return;
  }
  asio::awaitable<OrderedJson> status_record() override {
    std::lock_guard lock(mutex_);
    co_return status_;
  }
  asio::awaitable<void> describe(std::string, std::optional<std::string>,
                                 std::optional<std::string>) override {
    co_return;
  }

 private:
  mutable std::mutex mutex_;
  OrderedJson status_ = OrderedJson::object();
  std::optional<std::string> start_failure_;
  std::vector<std::string> calls_;
};

class SetPolicy : public ::testing::Test {
 protected:
  TempFolder folder;
  fs::path rules = folder / "home" / "policy.json";
  RecordingWorker worker;
  Runtime runtime;
  PolicyEditor editor{runtime, worker};
  CommandTable table{runtime};

  void SetUp() override {
    worker.set_rules_path(rules.string());
    add_policy_commands(table, editor);
  }
  Reply set(Json change) { return call(table, "set_policy", {{"change", std::move(change)}}); }
};

TEST_F(SetPolicy, SavesThenRestartsTheWorkerThenProbes) {
  write_file(rules, R"({"extra":[3,1]})");
  const auto reply = set({{"kind", "concurrency"}, {"value", 0}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, nullptr);
  EXPECT_EQ(read_file(rules), "{\n  \"extra\": [\n    3,\n    1\n  ],\n  \"maxConcurrency\": 1\n}");
  EXPECT_EQ(worker.calls(), (std::vector<std::string>{"start", "probe"}));
}

TEST_F(SetPolicy, WithoutAKnownRulesFileNothingHappens) {
  for (const std::optional<std::string>& path :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    worker.set_rules_path(path);
    const auto reply = set({{"kind", "browser"}, {"on", true}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "This machine hasn't said where its rules are kept yet.");
  }
  EXPECT_FALSE(fs::exists(rules.parent_path()));
  EXPECT_TRUE(worker.calls().empty());
}

TEST_F(SetPolicy, ARefusedChangeNeitherWritesNorRestarts) {
  write_file(rules, "{}");
  const auto reply = set({{"kind", "preferRuntime"}, {"runtime", "two words"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "That isn't an AI on this machine.");
  EXPECT_EQ(read_file(rules), "{}");
  EXPECT_TRUE(worker.calls().empty());
}

TEST_F(SetPolicy, AFailedRestartIsReportedButTheRulesStaySaved) {
  worker.fail_start_with("This machine isn't paired with anything, so there is nothing to start.");
  const auto work = test::system_folder("/srv/work");
  const auto reply = set({{"kind", "root"}, {"path", work}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(),
            "This machine isn't paired with anything, so there is nothing to start.");
  // The file holds the folder as JSON writes it: Windows' backslashes escaped.
  const auto quoted = Json(work).dump();
  EXPECT_EQ(read_file(rules),
            "{\n  \"defaultCwd\": " + quoted + ",\n  \"roots\": [\n    " + quoted + "\n  ]\n}");
  EXPECT_EQ(worker.calls(), std::vector<std::string>{"start"});
}

TEST_F(SetPolicy, ArgumentFailuresUseTheShellsTexts) {
  const std::pair<Json, const char*> cases[] = {
      {Json::object(),
       "invalid args `change` for command `set_policy`: command set_policy missing required key "
       "change"},
      {{{"change", nullptr}},
       "invalid args `change` for command `set_policy`: command set_policy missing required key "
       "change"},
      {{{"change", {{"kind", "colour"}}}},
       "invalid args `change` for command `set_policy`: unknown variant `colour`, expected one of "
       "`tools`, `concurrency`, `root`, `defaultModel`, `preferRuntime`, `browser`"},
      {{{"change", {{"kind", "browser"}}}},
       "invalid args `change` for command `set_policy`: missing field `on`"},
  };
  for (const auto& [args, failure] : cases) {
    const auto reply = call(table, "set_policy", args);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), failure);
  }
  EXPECT_TRUE(worker.calls().empty());
}

TEST_F(SetPolicy, OverlappingChangesAllReachTheFile) {
  write_file(rules, R"({"keep":true})");
  constexpr int changes = 24;
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < changes; ++i) {
    replies.push_back(std::async(std::launch::async, [this, i] {
      return set({{"kind", "defaultModel"}, {"runtime", "r" + std::to_string(i)}, {"model", "m"}});
    }));
  }
  for (auto& reply : replies) EXPECT_TRUE(reply.get());
  const auto saved = Json::parse(read_file(rules));
  EXPECT_EQ(saved["keep"], true);
  EXPECT_EQ(saved["defaultModels"].size(), static_cast<std::size_t>(changes));
  EXPECT_EQ(worker.calls().size(), 2u * changes);
}

}  // namespace
}  // namespace kelo::policy
