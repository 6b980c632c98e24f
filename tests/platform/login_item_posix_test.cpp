// Start at login on real files: the autostart entry under a temporary settings folder, what counts
// as switched on, and the entry's Exec line read back as the desktop reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "platform/login_item.hpp"

namespace kelo::platform {
namespace {

namespace fs = std::filesystem;

TEST(LoginItem, LivesInTheAutostartFolderOfTheSettingsFolderAndStartsThisProgram) {
  test::TempFolder folder;
  const auto config = (folder / "config").string();
  const auto home = (folder / "home").string();
  struct Case {
    const char* config_home;
    const char* home;
    fs::path expected;
  };
  const Case cases[] = {
      {config.c_str(), home.c_str(), folder / "config" / "autostart" / "kelo.desktop"},
      // Unset, empty or relative: the home's .config.
      {nullptr, home.c_str(), folder / "home" / ".config" / "autostart" / "kelo.desktop"},
      {"", home.c_str(), folder / "home" / ".config" / "autostart" / "kelo.desktop"},
      {"relative/config", home.c_str(), folder / "home" / ".config" / "autostart" / "kelo.desktop"},
  };
  for (const auto& c : cases) {
    test::ScopedEnv config_env("XDG_CONFIG_HOME", c.config_home);
    test::ScopedEnv home_env("HOME", c.home);
    const auto item = this_login_item();
    ASSERT_TRUE(item) << item.error();
    EXPECT_EQ(item->entry, c.expected) << (c.config_home ? c.config_home : "(unset)");
    EXPECT_EQ(item->program, fs::read_symlink("/proc/self/exe"));
  }
}

struct LoginItemEntry : ::testing::Test {
  test::TempFolder folder;
  LoginItem item{folder / "config" / "autostart" / "kelo.desktop", folder / "bin" / "kelo"};
  LoginItemEntry() {
    fs::create_directories(item.program.parent_path());
    test::write_file(item.program, "#!/bin/sh\n");
  }
  bool enabled() {
    const auto state = login_item_enabled(item);
    EXPECT_TRUE(state) << state.error();
    return state.value_or(false);
  }
};

TEST_F(LoginItemEntry, OnWritesTheEntryInAFolderItMakesAndOffRemovesIt) {
  EXPECT_FALSE(enabled());
  ASSERT_TRUE(enable_login_item(item));
  EXPECT_TRUE(enabled());
  const auto text = test::read_file(item.entry);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=Kelo\n"), std::string::npos) << text;
  // The program alone: no arguments, no field codes.
  EXPECT_NE(text.find("\nExec=\"" + item.program.string() + "\"\n"), std::string::npos) << text;
  struct stat facts {};
  ASSERT_EQ(::stat(item.entry.parent_path().c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0700u);

  // On again replaces the entry whole; off removes it, and off again is still off.
  ASSERT_TRUE(enable_login_item(item));
  EXPECT_EQ(test::read_file(item.entry), text);
  ASSERT_TRUE(disable_login_item(item));
  EXPECT_FALSE(fs::exists(item.entry));
  EXPECT_FALSE(enabled());
  ASSERT_TRUE(disable_login_item(item));
  // Nothing is left beside the entry by the replacement.
  EXPECT_TRUE(fs::is_empty(item.entry.parent_path()));
}

TEST_F(LoginItemEntry, CountsAsOnOnlyWhenItStartsThisProgramAndIsNotSwitchedOff) {
  const auto program = item.program.string();
  struct Case {
    std::string content;
    bool on;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=" + program + "\n", true},
      {"[Desktop Entry]\nExec = \"" + program + "\"\n", true},
      {"# a comment\n[Desktop Entry]\nHidden=false\nExec=" + program + " --hidden\n", true},
      {"[Desktop Entry]\nExec=" + program + "\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=" + program + "\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=/usr/bin/other\n", false},
      {"[Desktop Entry]\nExec=kelo\n", false},
      {"[Desktop Entry]\nExec=\"" + program + "\n", false},  // the quote never closes
      {"[Desktop Entry]\nName=Kelo\n", false},
      // Only the main group counts.
      {"[Desktop Action Open]\nExec=" + program + "\n", false},
      {"[Desktop Entry]\nExec=/usr/bin/other\n[Desktop Action Open]\nExec=" + program + "\n",
       false},
      {"", false},
  };
  fs::create_directories(item.entry.parent_path());
  for (const auto& c : cases) {
    test::write_file(item.entry, c.content);
    EXPECT_EQ(enabled(), c.on) << c.content;
  }
  // A link to this program is this program.
  fs::create_symlink(item.program, folder / "bin" / "kelo-link");
  test::write_file(item.entry, "[Desktop Entry]\nExec=" + (folder / "bin" / "kelo-link").string());
  EXPECT_TRUE(enabled());
}

TEST_F(LoginItemEntry, QuotesAndEscapesAProgramPathTheDesktopWouldOtherwiseSplitOrExpand) {
  for (const std::string name :
       {"Kelo App", "a\"b", "cost$HOME", "back`tick`", "per%cent", "back\\slash", "tab\there"}) {
    SCOPED_TRACE(name);
    item.program = folder / name / "kelo";
    fs::create_directories(item.program.parent_path());
    test::write_file(item.program, "#!/bin/sh\n");
    ASSERT_TRUE(enable_login_item(item));
    EXPECT_TRUE(enabled()) << test::read_file(item.entry);
    // Moved elsewhere, the entry no longer starts this program.
    const auto original = item.program;
    item.program = folder / "bin" / "kelo";
    EXPECT_FALSE(enabled());
    item.program = original;
  }
  item.program = folder / "per%cent" / "kelo";
  ASSERT_TRUE(enable_login_item(item));
  EXPECT_NE(test::read_file(item.entry).find("per%%cent"), std::string::npos);
  item.program = folder / "back\\slash" / "kelo";
  ASSERT_TRUE(enable_login_item(item));
  // Escaped once for the quoting and once more as a string value.
  EXPECT_NE(test::read_file(item.entry).find("back\\\\\\\\slash"), std::string::npos);
}

TEST_F(LoginItemEntry, FailsWithTheSystemsTextWhereTheFolderCannotBeMade) {
  test::write_file(folder / "config", "a file where the folder should be");
  const auto done = enable_login_item(item);
  ASSERT_FALSE(done);
  EXPECT_FALSE(done.error().empty());
  EXPECT_FALSE(enabled());
}

}  // namespace
}  // namespace kelo::platform
