// Which full path a file tool's target names, by each system's path rules, before the disk is
// asked: the texts that cannot say where they lead are unknown, never inside.
#include <gtest/gtest.h>

#include "approver/target_place.hpp"

namespace kelo::approver {
namespace {

struct TextCase {
  const char* tool;
  const char* input;
  const char* cwd;
  std::optional<std::string> full;
};

TEST(TargetPlace, EachFileToolNamesItsTargetByItsOwnMember) {
  const TextCase cases[] = {
      {"Read", R"({"file_path":"/p/a","path":"/p/b","command":"/p/c"})", "/p", "/p/a"},
      {"Write", R"({"file_path":"a"})", "/p", "/p/a"},
      {"Edit", R"({"file_path":"a"})", "/p/", "/p/a"},
      {"MultiEdit", R"({"file_path":"/q"})", "/p", "/q"},
      {"NotebookEdit", R"({"notebook_path":"n.ipynb","cell_id":"c1"})", "/p", "/p/n.ipynb"},
      {"NotebookEdit", R"({"file_path":"n.ipynb"})", "/p", std::nullopt},
      {"Glob", R"({"pattern":"**/*.md"})", "/p", "/p"},
      {"Glob", R"({"pattern":"*.md","path":"docs"})", "/p", "/p/docs"},
      {"Grep", R"({"pattern":"key","path":""})", "/p", "/p"},
      {"Grep", R"({"pattern":"key","path":null})", "/p", "/p"},
      {"Grep", R"({"pattern":"key","path":7})", "/p", std::nullopt},
      // Patterns that reach out of the folder they are matched in.
      {"Glob", R"({"pattern":"../*"})", "/p", std::nullopt},
      {"Glob", R"({"pattern":"a/../../b"})", "/p", std::nullopt},
      {"Glob", R"({"pattern":"/etc/*"})", "/p", std::nullopt},
      {"Glob", R"({"pattern":"~/.ssh/*"})", "/p", std::nullopt},
      {"Grep", R"({"pattern":"..\\x","path":"/p"})", "/p", std::nullopt},
      {"Glob", R"({"pattern":"a..b/*"})", "/p", "/p"},
      // Nothing to go on.
      {"Read", R"({"file_path":""})", "/p", std::nullopt},
      {"Read", R"({"file_path":5})", "/p", std::nullopt},
      {"Read", R"({})", "/p", std::nullopt},
      {"Read", R"(["/p/a"])", "/p", std::nullopt},
      {"Read", R"({"file_path":"~/.ssh/id_rsa"})", "/p", std::nullopt},
      {"Read", R"({"file_path":"a"})", "", std::nullopt},
      {"Read", R"({"file_path":"a"})", "p", std::nullopt},
      {"Read", R"({"file_path":"/p/a\u0000b"})", "/p", std::nullopt},
      {"Bash", R"({"command":"cat /p/a","file_path":"/p/a"})", "/p", std::nullopt},
      {"WebFetch", R"({"url":"https://x","file_path":"/p/a"})", "/p", std::nullopt},
      {"read", R"({"file_path":"/p/a"})", "/p", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(full_target(c.tool, Json::parse(c.input), c.cwd, PathRules::posix), c.full)
        << c.tool << " " << c.input << " in " << c.cwd;
  }
}

TEST(TargetPlace, OnWindowsOnlyAFullBackslashPathOrARelativeOneSaysWhereItLeads) {
  constexpr const char* cwd = R"(C:\Users\sam\proj)";
  const std::pair<const char*, std::optional<std::string>> targets[] = {
      {R"(notes.md)", R"(C:\Users\sam\proj\notes.md)"},
      {R"(docs\..\..\x)", R"(C:\Users\sam\proj\docs\..\..\x)"},
      {R"(D:\Work\x)", R"(D:\Work\x)"},
      {R"(c:\users\sam\proj\x)", R"(c:\users\sam\proj\x)"},
      // From the top of whichever drive is current, from a drive's current folder, with
      // forward slashes, or on another machine or device: unknown.
      {R"(\Windows\System32\config\SAM)", std::nullopt},
      {R"(/Users/Public/x)", std::nullopt},
      {R"(C:/Users/sam/proj/x)", std::nullopt},
      {R"(docs/x)", std::nullopt},
      {R"(C:x)", std::nullopt},
      {R"(C:)", std::nullopt},
      {R"(\\server\share\x)", std::nullopt},
      {R"(\\?\C:\x)", std::nullopt},
  };
  for (const auto& [target, full] : targets) {
    EXPECT_EQ(full_target("Read", Json{{"file_path", target}}, cwd, PathRules::windows), full)
        << target;
  }
  for (const char* folder :
       {R"(\Users\sam)", R"(C:proj)", "C:/Users/sam", R"(\\server\share)", "proj", ""}) {
    EXPECT_EQ(full_target("Read", Json{{"file_path", "a"}}, folder, PathRules::windows),
              std::nullopt)
        << folder;
  }
  EXPECT_EQ(full_target("Glob", Json{{"pattern", R"(C:\*)"}}, cwd, PathRules::windows),
            std::nullopt);
  EXPECT_EQ(full_target("Read", Json{{"file_path", "a"}}, R"(C:\)", PathRules::windows), R"(C:\a)");
  // By the other system's rules a backslash is part of a name.
  EXPECT_EQ(full_target("Read", Json{{"file_path", R"(\x)"}}, "/p", PathRules::posix), R"(/p/\x)");
}

}  // namespace
}  // namespace kelo::approver
