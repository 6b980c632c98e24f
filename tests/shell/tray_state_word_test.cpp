#include "shell/tray_state_word.hpp"

#include <gtest/gtest.h>

namespace kelo::gtk {
namespace {

// `paused` outranks `paired`: {"paused":true,"paired":false} must read "Paused", not "No machine
// connected". Only a literal true counts as paired, so null, "yes" and a missing member all read
// as unpaired.
TEST(TrayStateWord, FirstRuleThatAppliesDecides) {
  struct Case {
    const char* status;
    const char* word;
  };
  const Case cases[] = {
      {R"({"paused":true,"paired":true,"running":true,"connected":true})", "Paused"},
      {R"({"paused":true,"paired":false})", "Paused"},
      {R"({"paused":false,"paired":false,"running":true,"connected":true})",
       "No machine connected"},
      {R"({"paired":null,"running":true})", "No machine connected"},
      {R"({"paired":true,"running":true,"connected":true})", "Serving"},
      {R"({"paired":true,"running":true,"connected":false})", "Not reaching the broker"},
      {R"({"paired":true,"running":false,"connected":true})", "Worker stopped"},
      {R"({"paired":"yes","running":true,"connected":true})", "No machine connected"},
      {R"([])", "No machine connected"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tray_state_word(Json::parse(c.status)), c.word) << c.status;
  }
}

// The pause or resume choice follows the worker, as the panel's machine menu does, and is left
// out while this computer is not connected.
TEST(TrayMachineChoice, NamedByTheWorkersState) {
  struct Case {
    const char* status;
    const char* label;  // nullptr: no choice
    // Checked apart from the label because the two differ: "Resume" goes with "reconnect".
    const char* command;
  };
  const Case cases[] = {
      {R"({"paired":true,"running":true,"connected":true})", "Pause", "pause"},
      {R"({"paired":true,"running":true,"connected":false})", "Pause", "pause"},
      {R"({"paired":true,"paused":true,"running":false})", "Resume", "reconnect"},
      {R"({"paired":true,"running":false})", "Resume", "reconnect"},
      {R"({"paired":false,"running":true})", nullptr, nullptr},
      {R"({"paired":"yes","running":true})", nullptr, nullptr},
      {R"([])", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto choice = tray_machine_choice(Json::parse(c.status));
    // An empty choice has no label to read, so these rows end here.
    if (c.label == nullptr) {
      EXPECT_FALSE(choice.has_value()) << c.status;
      continue;
    }
    // Has to be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(choice.has_value()) << c.status;
    EXPECT_EQ(choice->label, c.label) << c.status;
    EXPECT_EQ(choice->command, c.command) << c.status;
  }
}

}  // namespace
}  // namespace kelo::gtk
