// `home_folder`: the home of the user the program runs as, without a trailing separator, from
// the environment or else the system's own record.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "app/home_folder_command.hpp"
#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"

namespace kelo {
namespace {

using test::ScopedEnv;

#ifdef _WIN32
constexpr const char* home_variable = "USERPROFILE";
const std::pair<const char*, const char*> homes[] = {
    {R"(C:\Users\sam)", R"(C:\Users\sam)"},
    {R"(C:\Users\sam\)", R"(C:\Users\sam)"},
    {R"(D:\Home\Sam Rivers\\)", R"(D:\Home\Sam Rivers)"},
};
#else
constexpr const char* home_variable = "HOME";
const std::pair<const char*, const char*> homes[] = {
    {"/home/sam", "/home/sam"},
    {"/home/sam/", "/home/sam"},
    {"/Users/Sam Rivers//", "/Users/Sam Rivers"},
};
#endif

TEST(HomeFolder, AnswersTheFolderTheEnvironmentNamesWithoutATrailingSeparator) {
  Runtime runtime;
  CommandTable table(runtime);
  add_home_folder_command(table);
  for (const auto& [set, answered] : homes) {
    ScopedEnv home(home_variable, set);
    EXPECT_EQ(test::call(table, "home_folder"), Reply(answered)) << set;
  }
}

TEST(HomeFolder, TheTopOfADiskIsNoHome) {
  EXPECT_EQ(home_folder_text(std::nullopt), std::nullopt);
  EXPECT_EQ(home_folder_text(std::filesystem::path("/")), std::nullopt);
#ifdef _WIN32
  EXPECT_EQ(home_folder_text(std::filesystem::path(R"(C:\)")), std::nullopt);
#endif
}

#ifndef _WIN32
TEST(HomeFolder, WithoutAUsableHomeVariableTheUsersRecordDecides) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const auto recorded = home_folder_text(std::filesystem::path(user->pw_dir));
  Runtime runtime;
  CommandTable table(runtime);
  add_home_folder_command(table);
  for (const char* set : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    ScopedEnv home("HOME", set);
    const auto reply = test::call(table, "home_folder");
    if (recorded) {
      EXPECT_EQ(reply, Reply(*recorded)) << (set ? set : "(unset)");
    } else {
      EXPECT_EQ(reply, Reply(std::unexpected(std::string(no_home_folder))));
    }
  }
}
#endif

}  // namespace
}  // namespace kelo
