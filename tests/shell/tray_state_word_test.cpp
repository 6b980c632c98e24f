#include "shell/gtk/tray_state_word.hpp"

#include <gtest/gtest.h>

namespace kelo::gtk {
namespace {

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

}  // namespace
}  // namespace kelo::gtk
