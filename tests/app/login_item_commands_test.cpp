// The start-at-login commands as the page calls them, on a real autostart folder of the test's own.
#include <gtest/gtest.h>

#include "app/login_item_commands.hpp"
#include "common/run_sync.hpp"
#include "common/temp_folder.hpp"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// The folder comes first because both paths of the item are built from it, and the runtime
// precedes the table that uses it.
struct StartAtLogin : ::testing::Test {
  test::TempFolder folder;
  platform::LoginItem item{folder / "autostart" / "kelo.desktop", folder / "kelo"};
  Runtime runtime;
  CommandTable table{runtime};
  StartAtLogin() {
    test::write_file(item.program, "#!/bin/sh\n");
    // The item is supplied through a function, which lets another test supply a failure in its
    // place. It captures the fixture, so the table must not be used after it.
    add_login_item_commands(table, [this] { return item; });
  }
};

TEST_F(StartAtLogin, TheSwitchWritesAndRemovesTheEntryAndAnswersTheStateItLeft) {
  struct Step {
    const char* command;
    const char* args;
    Reply expected;
    bool entry;
  };
  // The steps share one folder and build on each other, so their order matters. Turning on twice
  // or off twice gives the same answer as once, and refused arguments leave the entry absent.
  const Step steps[] = {
      {"start_at_login", "{}", false, false},
      {"set_start_at_login", R"({"on":true})", true, true},
      {"start_at_login", "{}", true, true},
      {"set_start_at_login", R"({"on":true})", true, true},
      {"set_start_at_login", R"({"on":false})", false, false},
      {"start_at_login", "{}", false, false},
      {"set_start_at_login", R"({"on":false})", false, false},
      {"set_start_at_login", "{}",
       std::unexpected("invalid args `on` for command `set_start_at_login`: command "
                       "set_start_at_login missing required key on"),
       false},
      {"set_start_at_login", R"({"on":"yes"})",
       std::unexpected("invalid args `on` for command `set_start_at_login`: invalid type: "
                       "string \"yes\", expected a boolean"),
       false},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(test::call(table, step.command, Json::parse(step.args)), step.expected)
        << step.command << " " << step.args;
    // Looks at the disk itself, so a reply that merely echoes the argument would not pass.
    EXPECT_EQ(fs::exists(item.entry), step.entry) << step.command << " " << step.args;
  }
}

TEST_F(StartAtLogin, AnEntryThatStartsSomethingElseReadsAsOffAndOnReplacesIt) {
  // The autostart folder doesn't exist yet, and writing the file needs it.
  fs::create_directories(item.entry.parent_path());
  test::write_file(item.entry, "[Desktop Entry]\nType=Application\nExec=/opt/old/kelo\n");
  // The entry exists but its Exec line names another program, so the state depends on what the
  // entry starts and not on its presence.
  EXPECT_EQ(test::call(table, "start_at_login"), Reply(false));
  EXPECT_EQ(test::call(table, "set_start_at_login", Json::parse(R"({"on":true})")), Reply(true));
  EXPECT_NE(test::read_file(item.entry).find(item.program.string()), std::string::npos);
}

TEST_F(StartAtLogin, FailuresAreSentences) {
  // The entry's place is taken by a folder.
  fs::create_directories(item.entry);
  // A folder standing at the entry's path makes both the write here and the later read fail.
  const auto on = test::call(table, "set_start_at_login", Json::parse(R"({"on":true})"));
  ASSERT_FALSE(on);
  // Just the beginning is compared; the rest of the sentence is printed if the check fails.
  EXPECT_TRUE(on.error().starts_with("Couldn't set Kelo to start at login: ")) << on.error();
  // A state that can't be read is an error, not false, which the page would take for off.
  const auto state = test::call(table, "start_at_login");
  ASSERT_FALSE(state);
  EXPECT_TRUE(state.error().starts_with("Couldn't tell whether Kelo starts at login: "))
      << state.error();

  // With no item to work on, the supplier's sentence reaches the page unchanged, without either of
  // the openings checked above.
  CommandTable homeless{runtime};
  add_login_item_commands(homeless, [] {
    return std::expected<platform::LoginItem, std::string>(
        std::unexpect, "This user has no settings folder to start Kelo from.");
  });
  EXPECT_EQ(test::call(homeless, "start_at_login"),
            Reply(std::unexpected("This user has no settings folder to start Kelo from.")));
}

}  // namespace
}  // namespace kelo
