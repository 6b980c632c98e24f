// Recognising `kelo:` links, the three-second memory, and what handling a link does: the panel
// comes forward, then the worker is asked to describe the link.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/links.hpp"
#include "app/links_handler.hpp"
#include "common/hand_clock.hpp"
#include "common/recording_shell.hpp"
#include "support/one_shot.hpp"

namespace kelo {
namespace {

const std::string nonce43 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123-_9";

struct RecogniseCase {
  std::string text;
  std::optional<KeloLink> expected;
};

TEST(KeloLinks, RecognisesShowAndConnectLinksAndNothingElse) {
  ASSERT_EQ(nonce43.size(), 43u);
  const std::string broker = "https%3A%2F%2Fbroker.example%2Fjoin%3Fa%3D1%26b%3D2";
  const std::string decoded = "https://broker.example/join?a=1&b=2";
  const RecogniseCase cases[] = {
      {"kelo://show", ShowLink{}},
      {"KELO://show/", ShowLink{}},
      {"kelo://show?x=1", ShowLink{}},
      {"kelo://revivev?url=" + broker + "&nonce=" + nonce43 + "&want=claude",
       ConnectLink{decoded, nonce43, "claude"}},
      // The url is kept exactly as decoded, not normalised.
      {"kelo://revivev?url=HTTPS://Broker.Example:443/x",
       ConnectLink{"HTTPS://Broker.Example:443/x", {}, {}}},
      {"kelo://revivev?url=" + broker + "&nonce=" + nonce43.substr(1) + "&want=claude",
       ConnectLink{decoded, std::nullopt, "claude"}},
      {"kelo://revivev?url=" + broker + "&nonce=" + nonce43 + "x", ConnectLink{decoded, {}, {}}},
      {"kelo://revivev?url=" + broker + "&nonce=" + nonce43.substr(0, 42) + "%21",
       ConnectLink{decoded, {}, {}}},
      {"kelo://revivev?url=" + broker + "&want=gpt", ConnectLink{decoded, {}, {}}},
      {"kelo://revivev?url=" + broker + "&want=Claude", ConnectLink{decoded, {}, {}}},
      {"kelo://revivev?want=local&url=" + broker + "&want=chatgpt",
       ConnectLink{decoded, {}, "local"}},
      // Only the first url counts, even when a later one would do.
      {"kelo://revivev?url=http%3A%2F%2Fb.example&url=" + broker, std::nullopt},
      {"kelo://revivev?url=http%3A%2F%2Fbroker.example%2F", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2Fme%40broker.example%2F", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2F%3Apw%40broker.example%2F", std::nullopt},
      {"kelo://revivev?url=not%20a%20link", std::nullopt},
      // The decoded text is handed on as it is, so it may hold no control characters and no
      // white space at its ends, even where the address read from it would drop them.
      {"kelo://revivev?url=https%3A%2F%2Fb.example%2F%0D%0AX-Injected%3A%201", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2Fb.exa%09mple%2F", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2Fb.example%2F%0A", std::nullopt},
      {"kelo://revivev?url=%20https%3A%2F%2Fb.example%2F", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2Fb.example%2F+", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2Fb.example%2F%7F", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2Fb.example%2F%C2%85", std::nullopt},
      {"kelo://revivev?url=https%3A%2F%2Fb.example%2Fcaf%C3%A9+x",
       ConnectLink{"https://b.example/caf\u00e9 x", {}, {}}},
      {"kelo://revivev?nonce=" + nonce43, std::nullopt},
      {"kelo://revivev", std::nullopt},
      {"kelo://connect?url=" + broker, std::nullopt},
      {"kelo://SHOW", std::nullopt},
      {"kelo:show", std::nullopt},
      {"kelo:", std::nullopt},
      {"https://show", std::nullopt},
      {"--some-flag", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recognise_link(c.text), c.expected) << c.text;
  }
}

TEST(RecentLinkMemory, DropsTheSameLinkWithinThreeSeconds) {
  using namespace std::chrono_literals;
  auto clock = std::make_shared<test::HandClock>(100s);
  RecentLinkMemory memory(clock);
  const auto a = RecentLinkMemory::key("https://b/", std::string("n"));
  const auto b = RecentLinkMemory::key("https://b/", std::nullopt);
  EXPECT_EQ(a, std::string("https://b/\0n", 12));
  EXPECT_TRUE(memory.admit(a));
  clock->advance(2999ms);
  EXPECT_FALSE(memory.admit(a));
  // A drop does not move the moment remembered: three seconds after the first it counts again.
  clock->advance(1ms);
  EXPECT_TRUE(memory.admit(a));
  // Only the last link is remembered.
  EXPECT_TRUE(memory.admit(b));
  EXPECT_TRUE(memory.admit(a));
  // A clock that went back cannot tell the time since: the link is dropped.
  clock->advance(-10s);
  EXPECT_FALSE(memory.admit(a));
}

// Records describe calls; the supervisor's other work is not part of link handling.
class DescribingWorker : public worker::WorkerAccess {
 public:
  struct Call {
    std::string url;
    std::optional<std::string> nonce, want;
    std::size_t panel_operations_before;
    bool operator==(const Call&) const = default;
  };

  explicit DescribingWorker(const test::RecordingShell& shell) : shell_(shell) {}

  asio::awaitable<std::expected<void, std::string>> start(std::optional<std::string>,
                                                          std::optional<std::string>) override {
    co_return std::unexpected("not used");
  }
  asio::awaitable<void> probe() override { co_return; }
  asio::awaitable<OrderedJson> status_record() override { co_return OrderedJson::object(); }
  asio::awaitable<void> describe(std::string url, std::optional<std::string> nonce,
                                 std::optional<std::string> want) override {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({url, nonce, want, shell_.panel_operations().size()});
    }
    changed_.notify_all();
    co_return;
  }

  std::vector<Call> wait_for_calls(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  const test::RecordingShell& shell_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

struct Handling : ::testing::Test {
  std::shared_ptr<test::HandClock> clock =
      std::make_shared<test::HandClock>(std::chrono::seconds(50));
  test::RecordingShell shell;
  DescribingWorker worker{shell};
  Runtime runtime;
  LinkHandler handler{shell, worker, runtime, clock};
  const std::string link =
      "kelo://revivev?url=https%3A%2F%2Fb.example%2F&nonce=" + nonce43 + "&want=local";
};

TEST_F(Handling, AConnectLinkShowsThePanelThenDescribesOnceWithinThreeSeconds) {
  handler.handle({link}, LinkArrival::link_handler);
  auto calls = worker.wait_for_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (DescribingWorker::Call{"https://b.example/", nonce43, "local", 1}));
  EXPECT_EQ(shell.panel_operations(), std::vector<std::string>{"show"});

  // The same link again through a second launch: nothing at all happens.
  clock->advance(std::chrono::milliseconds(2500));
  handler.handle({"/usr/bin/kelo-ignored", link}, LinkArrival::launch_arguments);
  // After three seconds it is a new arrival.
  clock->advance(std::chrono::milliseconds(500));
  handler.handle({link}, LinkArrival::link_handler);
  calls = worker.wait_for_calls(2);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(shell.panel_operations(), (std::vector<std::string>{"show", "show"}));
}

TEST_F(Handling, SecondLaunchesShowThePanelUnlessALinkSaysOtherwise) {
  struct Case {
    std::vector<std::string> texts;
    LinkArrival arrival;
    std::vector<std::string> operations;
  };
  const Case cases[] = {
      {{}, LinkArrival::launch_arguments, {"show"}},
      {{"--unrelated", "kelo://nothing"}, LinkArrival::launch_arguments, {"show"}},
      {{"kelo://show"}, LinkArrival::launch_arguments, {"show"}},
      {{"kelo://show", "kelo://show"}, LinkArrival::link_handler, {"show"}},
      {{"https://x.example/", "kelo://revivev?url=http%3A%2F%2Fb%2F"},
       LinkArrival::link_handler,
       {}},
      {{}, LinkArrival::link_handler, {}},
  };
  for (const auto& c : cases) {
    test::RecordingShell fresh;
    DescribingWorker no_worker{fresh};
    LinkHandler h(fresh, no_worker, runtime);
    h.handle(c.texts, c.arrival);
    EXPECT_EQ(fresh.panel_operations(), c.operations) << ::testing::PrintToString(c.texts);
  }
}

// Describes that last until the test lets them end.
class HeldWorker : public worker::WorkerAccess {
 public:
  asio::awaitable<std::expected<void, std::string>> start(std::optional<std::string>,
                                                          std::optional<std::string>) override {
    co_return std::unexpected("not used");
  }
  asio::awaitable<void> probe() override { co_return; }
  asio::awaitable<OrderedJson> status_record() override { co_return OrderedJson::object(); }
  asio::awaitable<void> describe(std::string url, std::optional<std::string>,
                                 std::optional<std::string>) override {
    auto [sender, receiver] = make_one_shot<bool>();
    {
      std::lock_guard lock(mutex_);
      started_.push_back(url);
      if (open_) {
        sender.send(true);
      } else {
        held_.push_back(std::move(sender));
      }
    }
    changed_.notify_all();
    co_await receiver.receive();
    {
      std::lock_guard lock(mutex_);
      ++ended_;
    }
    changed_.notify_all();
  }
  void open_gate() {
    std::vector<OneShotSender<bool>> held;
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      held = std::move(held_);
    }
    for (auto& sender : held) sender.send(true);
  }
  std::vector<std::string> wait_for_started(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.size() >= count; });
    return started_;
  }
  bool wait_for_ended(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ended_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<OneShotSender<bool>> held_;
  std::vector<std::string> started_;
  std::size_t ended_ = 0;
};

TEST_F(Handling, AtMostFourDescribesRunAtOnce) {
  HeldWorker held;
  LinkHandler h(shell, held, runtime);
  const auto link_to = [](int n) {
    return "kelo://revivev?url=https%3A%2F%2Fb" + std::to_string(n) + ".example%2F";
  };
  for (int n = 1; n <= 6; ++n) h.handle({link_to(n)}, LinkArrival::link_handler);
  EXPECT_EQ(held.wait_for_started(4).size(), 4u);
  // Every link still brought the panel forward.
  EXPECT_EQ(shell.panel_operations().size(), 6u);
  held.open_gate();
  ASSERT_TRUE(held.wait_for_ended(4));
  EXPECT_EQ(held.wait_for_started(4).size(), 4u);
  // Once they have ended, their places are free again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  h.handle({link_to(7)}, LinkArrival::link_handler);
  const auto started = held.wait_for_started(5);
  ASSERT_EQ(started.size(), 5u);
  EXPECT_EQ(started.back(), "https://b7.example/");
  EXPECT_TRUE(held.wait_for_ended(5));
}

TEST_F(Handling, ALinkLeftUndescribedIsNotRememberedSoItsRetryIsHandled) {
  HeldWorker held;
  LinkHandler h(shell, held, runtime, clock);
  const auto link_to = [](int n) {
    return "kelo://revivev?url=https%3A%2F%2Fb" + std::to_string(n) +
           ".example%2F&nonce=" + nonce43;
  };
  for (int n = 1; n <= 4; ++n) h.handle({link_to(n)}, LinkArrival::link_handler);
  ASSERT_EQ(held.wait_for_started(4).size(), 4u);
  h.handle({link_to(5)}, LinkArrival::link_handler);
  // The person opens the same link again at once: it is handled anew (the panel comes forward
  // again), not dropped as a repeat of a link that was never described.
  h.handle({link_to(5)}, LinkArrival::link_handler);
  EXPECT_EQ(shell.panel_operations().size(), 6u);
  // A link that was described is still remembered.
  h.handle({link_to(4)}, LinkArrival::link_handler);
  EXPECT_EQ(shell.panel_operations().size(), 6u);
  held.open_gate();
  EXPECT_TRUE(held.wait_for_ended(4));
}

TEST_F(Handling, TheFirstKeloLinkAmongTheArgumentsIsTheOneHandled) {
  const std::string other = "kelo://revivev?url=https%3A%2F%2Fother.example%2F&want=gpt";
  handler.handle({"--flag", other, link}, LinkArrival::launch_arguments);
  const auto calls = worker.wait_for_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0],
            (DescribingWorker::Call{"https://other.example/", std::nullopt, std::nullopt, 1}));
}

}  // namespace
}  // namespace kelo
