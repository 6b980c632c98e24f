#include <gtest/gtest.h>

#include "audit/activity_entry.hpp"
#include "audit/audit_line.hpp"

namespace kelo::audit {
namespace {

std::string summary_of(const std::string& line) {
  const auto read = read_audit_line(line);
  if (!read) return "(unreadable)";
  return activity_entry(*read)["summary"].get<std::string>();
}

TEST(ActivitySentence, FollowsTheFirstRuleThatMatches) {
  struct Case {
    const char* line;
    const char* summary;
  };
  const Case cases[] = {
      {R"({"event":"op","kind":"git.push","branch":"main"})", "Pushed main"},
      {R"({"event":"op","kind":"git.push"})", "Pushed its branch"},
      {R"({"event":"op","kind":"git.diff","branch":"b"})", "Looked at the changes on b"},
      {R"({"event":"op","kind":"git.update","branch":"b"})", "Updated b"},
      {R"({"event":"op","kind":"git.snapshot","branch":"b"})", "Saved the work on b"},
      {R"({"event":"op","kind":"git.worktree.add","branch":"b"})", "Made a workspace for b"},
      {R"({"event":"op","kind":"git.worktree.remove"})", "Removed the workspace for its branch"},
      {R"({"event":"op","kind":"git.commit"})", "Ran git.commit on its branch"},
      {R"({"event":"op","kind":"git.commit","branch":"main"})", "Ran git.commit on main"},
      {R"({"event":"op","kind":"Git.Push","branch":"m"})", "Ran Git.Push on m"},
      {R"({"event":"op","tool":"Bash"})", "Bash"},
      {R"({"event":"term_open"})", "Opened a terminal"},
      {R"({"event":"term_open","branch":"fix-1","kind":"run"})", "Opened a terminal on fix-1"},
      {R"({"kind":"run","task":"Fix the login page"})", "Fix the login page"},
      {R"({"kind":"run","task":""})", "A run"},
      {R"({"kind":"run"})", "A run"},
      {R"({"kind":"run_end","ok":true})", "Finished"},
      {R"({"kind":"run_end","ok":false})", "Failed"},
      {R"({"kind":"run_end"})", "Failed"},
      {R"({"kind":"grant","input":{"path":"C:/work/site/"}})", "Asked to work in C:/work/site/"},
      {R"({"kind":"grant","input":{"path":"C:/work/site"}})", "Asked to work in site"},
      {R"({"kind":"grant","input":{"path":"C:\\work\\site"}})", R"(Asked to work in C:\work\site)"},
      {R"({"kind":"grant","input":{"path":"/my folder/x"}})", "Asked to work in /my folder/x"},
      {R"({"kind":"grant","input":{"path":5},"tool":"T"})", "T"},
      {R"({"kind":"grant","tool":"T"})", "T"},
      {R"({"tool":"Bash","input":{"command":"npm run build"}})", "Bash npm run build"},
      {R"({"tool":"Read","input":{"file_path":"/src/app/main.ts"}})", "Read main.ts"},
      {R"({"tool":"Read","input":{"file_path":"/src/app/"}})", "Read /src/app/"},
      {R"({"input":{}})", "something"},
      {R"({"input":{"path":3,"url":"https://x.test/a/b"}})", "something b"},
      {R"({"tool":"Glob","input":["not","an","object"]})", "Glob"},
      {"{}", "something"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary_of(c.line), c.summary) << c.line;
}

TEST(ActivitySentence, CutsCountCharactersNotBytes) {
  const std::string e = "\xC3\xA9";  // one character, two bytes
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string command;
    std::string detail;
    std::string summary;
  };
  const Case cases[] = {
      {repeat(e, 400), repeat(e, 400), "Cmd " + repeat(e, 48) + ellipsis},
      {repeat(e, 401), repeat(e, 400) + ellipsis, "Cmd " + repeat(e, 48) + ellipsis},
      {repeat(e, 48), repeat(e, 48), "Cmd " + repeat(e, 48)},
      {repeat(e, 49), repeat(e, 49), "Cmd " + repeat(e, 48) + ellipsis},
      {"/a/" + repeat("x", 49), "/a/" + repeat("x", 49), "Cmd " + repeat("x", 48) + ellipsis},
      {"/a/" + repeat("x", 48), "/a/" + repeat("x", 48), "Cmd " + repeat("x", 48)},
  };
  for (const auto& c : cases) {
    AuditLine line;
    line.tool = "Cmd";
    line.input = Json{{"command", c.command}};
    const auto entry = activity_entry(line);
    EXPECT_EQ(entry["detail"], c.detail);
    EXPECT_EQ(entry["summary"], c.summary);
  }
}

TEST(ActivityEntry, CopiesTheLineIntoSixteenMembersInOrder) {
  struct Case {
    const char* line;
    const char* entry;
  };
  const Case cases[] = {
      {R"({"via":"v","cwd":"/w","reason":"r","decision":"deny","input":{"query":"q","path":"/p/f"},)"
       R"("tool":"Grep","branch":"b","event":"tool","error":"e","ok":false,"task":"t","runtime":"claude",)"
       R"("app":"Site","appId":"a1","runId":"r1","kind":"k","at":"2025-01-02T10:00:00Z","extra":[1]})",
       R"({"at":"2025-01-02T10:00:00Z","kind":"tool","runId":"r1","appId":"a1","app":"Site",)"
       R"("runtime":"claude","task":"t","ok":false,"error":"e","summary":"Grep f","tool":"Grep",)"
       R"("detail":"/p/f","decision":"deny","reason":"r","cwd":"/w","via":"v"})"},
      {R"({"kind":"run_end","ok":true,"appId":null})",
       R"({"at":"","kind":"run_end","runId":null,"appId":null,"app":null,"runtime":null,"task":null,)"
       R"("ok":true,"error":null,"summary":"Finished","tool":null,"detail":null,"decision":null,)"
       R"("reason":null,"cwd":null,"via":null})"},
      {"{}",
       R"({"at":"","kind":"event","runId":null,"appId":null,"app":null,"runtime":null,"task":null,)"
       R"("ok":null,"error":null,"summary":"something","tool":null,"detail":null,"decision":null,)"
       R"("reason":null,"cwd":null,"via":null})"},
  };
  for (const auto& c : cases) {
    const auto line = read_audit_line(c.line);
    ASSERT_TRUE(line) << c.line;
    EXPECT_EQ(compact(activity_entry(*line)), c.entry);
  }
}

TEST(AuditLine, LinesOfTheWrongShapeAreNotRead) {
  for (const char* text : {"", "[]", "\"x\"", "{", "{\"at\":1}", "{\"ok\":\"yes\"}",
                           "{\"tool\":[\"Bash\"]}", "{\"kind\":\"run\"} x", "null"}) {
    EXPECT_EQ(read_audit_line(text), std::nullopt) << text;
  }
  EXPECT_TRUE(read_audit_line(R"({"unknown":{"deep":[1,2]},"input":null})"));
}

}  // namespace
}  // namespace kelo::audit
