// The notification commands as the page calls them: texts made one line and cut, handed to the
// shell, and the shell's fixed texts for arguments that do not decode.
#include <gtest/gtest.h>

#include "approver/request_notice_commands.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"

namespace kelo::approver {
namespace {

TEST(NoticeLine, IsOneTrimmedLineCutAtItsLimit) {
  struct Case {
    std::string given;
    std::size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {"Notes · Read ~/todo.md", 100, "Notes · Read ~/todo.md"},
      {"  make\n\tall \r\n &&\u00a0make\u2028test  ", 100, "make all && make test"},
      {"bell\x07"
       "between",
       100, "bell between"},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef…"},
      {"abc   defg", 4, "abc…"},  // no space left before the cut mark
      {"ééééé", 3, "ééé…"},
      {"bad \xff byte", 100, "bad \xef\xbf\xbd byte"},
      {" \n\t ", 100, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(notice_line(c.given, c.limit), c.expected) << c.given;
}

TEST(RequestNoticeCommands, HandTheShellOneLineTextsAndWithdrawals) {
  Runtime runtime;
  CommandTable table{runtime};
  test::RecordingShell shell;
  add_request_notice_commands(table, shell);
  struct Step {
    const char* command;
    const char* args;
    Reply expected;
  };
  const Step steps[] = {
      {"notify_request",
       R"({"approvalId":"a-1","title":"Wants to run a command","body":"Notes ·\nmake test"})",
       nullptr},
      {"withdraw_notification", R"({"approvalId":"a-1"})", nullptr},
      {"notify_request", R"({"approvalId":"a-2","title":" \n ","body":"x"})",
       std::unexpected("A notification needs a title.")},
      {"notify_request", R"({"approvalId":"a-2","title":"T"})",
       std::unexpected("invalid args `body` for command `notify_request`: command "
                       "notify_request missing required key body")},
      {"withdraw_notification", R"({"approvalId":7})",
       std::unexpected("invalid args `approvalId` for command `withdraw_notification`: invalid "
                       "type: integer `7`, expected a string")},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(test::call(table, step.command, Json::parse(step.args)), step.expected)
        << step.command << " " << step.args;
  }
  EXPECT_EQ(shell.panel_operations(),
            (std::vector<std::string>{"notify a-1|Wants to run a command|Notes · make test",
                                      "withdraw a-1"}));

  const std::string long_body(300, 'x');
  ASSERT_TRUE(test::call(table, "notify_request",
                         Json{{"approvalId", "a-3"}, {"title", "T"}, {"body", long_body}}));
  EXPECT_EQ(shell.panel_operations().back(),
            "notify a-3|T|" + std::string(notice_body_limit, 'x') + "…");
}

}  // namespace
}  // namespace kelo::approver
