// One Kelo per user and session: the first claim holds the lock, later ones hand their
// arguments over the private pipe, whose name is this user's and unguessable.
#include "shell/win32/single_instance.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "common/temp_folder.hpp"
#include "platform/private_security_windows.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::win32::test {
namespace {

struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SingleInstance::Arguments> handed;

  std::function<void(SingleInstance::Arguments)> sink() {
    return [this](SingleInstance::Arguments arguments) {
      std::lock_guard lock(mutex);
      handed.push_back(std::move(arguments));
      changed.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return handed.size() >= count; });
  }
};

TEST(SingleInstance, TheFirstClaimHoldsTheLockUntilItLetsGo) {
  kelo::test::TempFolder folder;
  auto first = SingleInstance::claim(folder.path());
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);
  auto second = SingleInstance::claim(folder.path());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, nullptr);
  (*first)->release();
  auto third = SingleInstance::claim(folder.path());
  ASSERT_TRUE(third) << third.error();
  EXPECT_NE(*third, nullptr);
}

TEST(SingleInstance, LaterLaunchesHandTheirArgumentsOver) {
  kelo::test::TempFolder folder;
  auto first = SingleInstance::claim(folder.path());
  ASSERT_TRUE(first && *first);
  Received received;
  ASSERT_TRUE((*first)->listen(received.sink()));
  const SingleInstance::Arguments cases[] = {
      {"kelo://revivev?url=https%3A%2F%2Fbroker.example&nonce=n&want=claude"},
      {},
      {"first", "second one", "d\u00e9j\u00e0"},
  };
  for (const auto& arguments : cases) {
    auto handed = SingleInstance::hand_over(folder.path(), arguments);
    ASSERT_TRUE(handed) << handed.error();
  }
  ASSERT_TRUE(received.wait_for(3));
  for (std::size_t at = 0; at < 3; ++at) EXPECT_EQ(received.handed[at], cases[at]);
}

TEST(SingleInstance, ThePipesNameIsThisUsersAndNewAtEachStart) {
  kelo::test::TempFolder folder;
  const auto sid = platform::current_user_sid();
  ASSERT_TRUE(sid);
  std::vector<std::string> names;
  for (int start = 0; start < 2; ++start) {
    auto first = SingleInstance::claim(folder.path());
    ASSERT_TRUE(first && *first);
    Received received;
    ASSERT_TRUE((*first)->listen(received.sink()));
    names.push_back(kelo::test::read_file(folder / "instance-pipe"));
  }
  const std::string prefix = R"(\\.\pipe\kelo-instance-)" + platform::narrow(*sid) + "-";
  for (const auto& name : names) {
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    EXPECT_EQ(name.size(), prefix.size() + 32) << name;
  }
  EXPECT_NE(names[0], names[1]);
}

TEST(SingleInstance, AHandOverWithNobodyServingFailsOnceItsPatienceEnds) {
  kelo::test::TempFolder folder;
  const auto handed =
      SingleInstance::hand_over(folder.path(), {"kelo://show"}, std::chrono::milliseconds(200));
  ASSERT_FALSE(handed);
  EXPECT_NE(handed.error().find("could not reach the running Kelo"), std::string::npos);
}

}  // namespace
}  // namespace kelo::win32::test
