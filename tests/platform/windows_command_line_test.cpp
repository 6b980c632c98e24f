// The command line a Windows program is given: every argument comes back whole through the
// parser of the C runtime (and CommandLineToArgvW), whatever spaces, quotes and backslashes it
// holds.
#include <gtest/gtest.h>

#include "platform/windows_command_line.hpp"

namespace kelo::platform {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsItAndEscapesByTheRuntimesRules) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{R"(C:\Program Files\node.exe)", "plain"}, R"("C:\Program Files\node.exe" plain)"},
      {{"p", ""}, R"("p" "")"},
      {{"p", "two words", "tab\there"}, "\"p\" \"two words\" \"tab\there\""},
      {{"p", R"(say "hi")"}, R"("p" "say \"hi\"")"},
      // Backslashes are literal unless a quote follows them, then each is doubled.
      {{"p", R"(C:\folder\)"}, R"("p" C:\folder\)"},
      {{"p", R"(C:\my folder\)"}, R"("p" "C:\my folder\\")"},
      {{"p", R"(a\"b)"}, R"("p" "a\\\"b")"},
      {{"p", R"(a\\b c)"}, R"("p" "a\\b c")"},
      {{"p", "é ü"}, "\"p\" \"é ü\""},
      {{"p", "&|<>^%"}, "\"p\" &|<>^%"},
  };
  for (const auto& [argv, line] : cases) {
    EXPECT_EQ(windows_command_line(argv), line) << argv.back();
  }
}

}  // namespace
}  // namespace kelo::platform
