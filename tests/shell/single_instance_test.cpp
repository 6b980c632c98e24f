#include "shell/gtk/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>

#include "common/eventually.hpp"
#include "common/temp_folder.hpp"

namespace kelo::gtk {
namespace {

using Arguments = SingleInstance::Arguments;

// Runs the default main context until `arrived` holds something, for at most ten seconds.
bool pump_until(const std::vector<Arguments>& arrived, std::size_t count) {
  return test::eventually_with([&] { return arrived.size() >= count; }, std::chrono::seconds(10),
                               [] { g_main_context_iteration(nullptr, FALSE); });
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(folder_.path().c_str(), 0700); }
  test::TempFolder folder_;
};

TEST_F(SingleInstanceTest, FirstClaimHoldsTheLockAndLaterClaimsFindItTaken) {
  auto first = SingleInstance::claim(folder_.path());
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_NE(*first, nullptr);
  auto second = SingleInstance::claim(folder_.path());
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*second, nullptr);
  // Once the holder is gone (as after kill -9), the next launch is the first again.
  first->reset();
  auto third = SingleInstance::claim(folder_.path());
  ASSERT_TRUE(third.has_value());
  EXPECT_NE(*third, nullptr);
}

TEST_F(SingleInstanceTest, LaterLaunchesHandTheirArgumentsOverExactlyAndInOrder) {
  auto first = SingleInstance::claim(folder_.path());
  ASSERT_TRUE(first.has_value() && *first != nullptr);
  std::vector<Arguments> arrived;
  ASSERT_TRUE((*first)->listen([&](Arguments given) { arrived.push_back(std::move(given)); }));

  const std::vector<Arguments> launches = {
      {"kelo://revivev?url=https%3A%2F%2Fbroker.example%2Fx&nonce=abc&want=claude"},
      {},
      {"", "two words", "\xff\xfe not UTF-8", "kelo://show"},
  };
  for (const auto& arguments : launches) {
    auto handed = SingleInstance::hand_over(folder_.path(), arguments);
    ASSERT_TRUE(handed.has_value()) << handed.error();
    ASSERT_TRUE(pump_until(arrived, arrived.size() + 1));
  }
  EXPECT_EQ(arrived, launches);
}

TEST_F(SingleInstanceTest, TheSocketIsForThisUserAloneAndLeavesWithItsHolder) {
  const auto socket = folder_.path() / "instance.sock";
  {
    auto first = SingleInstance::claim(folder_.path());
    ASSERT_TRUE(first.has_value() && *first != nullptr);
    ASSERT_TRUE((*first)->listen([](Arguments) {}));
    struct stat facts {};
    ASSERT_EQ(::lstat(socket.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISSOCK(facts.st_mode));
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(SingleInstanceTest, AStaleSocketFileFromAKilledInstanceIsReplaced) {
  {
    auto gone = SingleInstance::claim(folder_.path());
    ASSERT_TRUE(gone.has_value() && *gone != nullptr);
    ASSERT_TRUE((*gone)->listen([](Arguments) {}));
  }
  // A killed holder leaves its socket file; write one by hand to be sure it is there.
  g_file_set_contents((folder_.path() / "instance.sock").c_str(), "stale", -1, nullptr);
  auto next = SingleInstance::claim(folder_.path());
  ASSERT_TRUE(next.has_value() && *next != nullptr);
  std::vector<Arguments> arrived;
  ASSERT_TRUE((*next)->listen([&](Arguments given) { arrived.push_back(std::move(given)); }));
  ASSERT_TRUE(SingleInstance::hand_over(folder_.path(), {"kelo://show"}));
  ASSERT_TRUE(pump_until(arrived, 1));
  EXPECT_EQ(arrived.front(), Arguments{"kelo://show"});
}

TEST_F(SingleInstanceTest, HandOverFailsWithASentenceWhenNobodyListens) {
  // Nobody listens here and nobody will: the launch gives up with the system's reason.
  auto handed = SingleInstance::hand_over(folder_.path() / "nobody", {"kelo://show"},
                                          std::chrono::milliseconds(300));
  ASSERT_FALSE(handed.has_value());
  EXPECT_TRUE(handed.error().starts_with("could not reach the running Kelo: ")) << handed.error();
}

TEST_F(SingleInstanceTest, UserFolderIsPrivateToThisUser) {
  const auto runtime = folder_.path() / "run";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  auto made = SingleInstance::user_folder();
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_EQ(*made, runtime / "kelo");
  struct stat facts {};
  ASSERT_EQ(::stat(made->c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0700u);

  // A folder others may enter is passed over rather than trusted.
  ASSERT_EQ(::chmod(made->c_str(), 0755), 0);
  const platform::RuntimePlaces places{runtime, folder_.path(), std::nullopt};
  const auto fallback = SingleInstance::user_folder(places);
  ASSERT_TRUE(fallback.has_value()) << fallback.error();
  EXPECT_EQ(*fallback, folder_.path() / ("kelo-" + std::to_string(::geteuid())));
  // With nowhere private left, Kelo says why.
  ASSERT_EQ(::chmod(fallback->c_str(), 0755), 0);
  const auto refused = SingleInstance::user_folder(places);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("is not a private folder of this user"), std::string::npos);
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kelo::gtk
