#include <gtest/gtest.h>

#include <vector>

#include "app_use_reference.hpp"
#include "audit/app_use.hpp"
#include "audit/quick_app_use.hpp"

namespace kelo::audit {
namespace {

using test::parsed_use;

// The hard lines for both readers: each is checked against the JSON parser.
std::vector<std::string> awkward_lines() {
  std::vector<std::string> lines = {
      R"({"appId":"a","at":"2025-01-01"})",
      R"(  {"at":"t","x":{"y":[1,{"z":null}],"w":"}"},"appId":"a"}  )",
      "{\"appId\":\"a\",\"at\":\"t\"}\r",
      "\r{\"appId\":\"a\",\r\"at\"\r:\"t\"}",  // bare CRs between tokens are white space
      "{\"appId\":\"a\",\"at\":\"t\r\"}",      // but not inside a string
      "{\"appId\":\"a\",\t\"at\":\"t\"\n}",
      R"({"appId":"a"})",
      R"({"appId":"a","at":null})",
      R"({"appId":"a","at":"1","at":"2"})",
      R"({"appId":"a","at":"1","at":null})",
      R"({"appId":5,"appId":"b","at":"t"})",  // the last of a name counts
      R"({"appId":"b","appId":5,"at":"t"})",
      R"({"appId":"b","appId":{"appId":"c"},"at":"t"})",
      R"({"appId":null,"appId":"b","at":"t"})",
      R"({"input":{"appId":"inner","at":"x"},"at":"t"})",  // nested: not the line's own
      R"({"appId":"a","at":"t","input":{"appId":"b","at":"u"}})",
      R"({"list":[{"appId":"b"}],"appId":"a","at":"t"})",
      R"({"appId":5,"at":"t"})",
      R"({"appId":["a"],"at":"t"})",
      R"({"appId":true,"at":"t"})",
      R"({"app\u0049d":"esc\"aped\\\/\b\f\n\r\t","at":"\u00e9\ud83d\ude00"})",
      R"({"app\u0049d":"a","appId":"b","at":"t"})",
      R"({"appId":"a\u0000b","at":"t"})",
      R"({"appId":"a","at":"t","note":"\ud83d\ude00 and \u00e9"})",
      R"({"appId":"a","at":"t","note":"\ud83d"})",
      R"({"appId":"a","at":"t","note":"\uDE00"})",
      R"({"appId":"a","at":"t","note":"\u00"})",
      R"({"appId":"a","at":"\ud83d"})",
      R"({"appId":"a","at":"\ude00"})",
      R"({"appId":"a","at":"\ud83dx"})",
      R"({"appId":"a","at":"\u12"})",
      R"({"appId":"a","at":"\x"})",
      "{\"appId\":\"a\",\"at\":\"tab\there\"}",
      "{\"appId\":\"a\",\"at\":\"caf\xC3\xA9\"}",
      "{\"appId\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\",\"at\":\"t\"}",
      "{\"appId\":\"a\",\"at\":\"bad\xC3\"}",
      "{\"appId\":\"a\",\"at\":\"bad\xED\xA0\x80\"}",
      "{\"appId\":\"a\",\"at\":\"t\",\"note\":\"over\xC0\xAFlong\"}",
      "{\"appId\":\"a\",\"at\":\"t\",\"n\xFF\":1}",
      "{\"appId\":\"a\",\"at\":\"t\"}\xEF\xBB\xBF",
      "\xEF\xBB\xBF{\"appId\":\"a\",\"at\":\"t\"}",
      R"({"appId":"a","at":"t","n":[0,-0,1.5,-2e-3,1E+9,12345678901234567890123]})",
      R"({"appId":"a","at":"t","n":[0,-0,1.5,-2.25,12345678901234567890123]})",
      R"({"appId":"a","at":"t","n":1e999})",
      R"({"appId":"a","at":"t","n":-1e999})",
      R"({"appId":"a","at":"t","n":1e-999})",
      R"({"appId":"a","at":"t","n":0.000000000000000000001e-400})",
      R"({"appId":"a","at":"t","n":100000000000000000000e289})",
      "{\"appId\":\"a\",\"at\":\"t\",\"n\":1" + std::string(400, '0') + "}",
      "{\"appId\":\"a\",\"at\":\"t\",\"n\":1" + std::string(299, '0') + "}",
      "{\"appId\":\"a\",\"at\":\"t\",\"n\":1" + std::string(300, '0') + ".5}",
      R"({"appId":"a","at":"t","n":01})",
      R"({"appId":"a","at":"t","n":1.})",
      R"({"appId":"a","at":"t","n":.5})",
      R"({"appId":"a","at":"t","n":-})",
      R"({"appId":"a","at":"t","n":+1})",
      R"({"appId":"a","at":"t","n":[1,]})",
      R"({"appId":"a","at":"t","n":{"k":1,}})",
      R"({"appId":"a","at":"t","n":{"k"}})",
      R"({"appId":"a","at":"t","n":[}})",
      R"({"appId":"a","at":"t",})",
      R"({"appId":"a","at":"t"} {})",
      R"({"appId":"a","at":"t"}})",
      R"({"appId":"a","at":"t","b":tru})",
      R"({"appId":"a","at":"t","b":nul})",
      R"({"appId":"a","at":"t","b":[true,false,null]})",
      R"({"appId":"a" "at":"t"})",
      R"({"appId"::"a","at":"t"})",
      R"({appId:"a","at":"t"})",
      R"({"appId":'a',"at":"t"})",
      R"(["appId","at"])",
      R"("appId")",
      std::string("{\"appId\":\"a\",\"at\":\"t\0\"}", 23),
      std::string("{\"appId\":\"a\",\"at\":\"t\"} \0 junk", 29),
      std::string("{\"appId\":\"a\",\"at\":\0\"t\"}", 23),
      std::string("{\"appId\":\"a\",\"at\":\"t\"}\0", 23),
      "{\"appId\":\"a\",\"at\":\"t\",\"deep\":" + std::string(64, '[') + std::string(64, ']') + "}",
      "{\"appId\":\"a\",\"at\":\"t\",\"deep\":" + std::string(65, '[') + std::string(65, ']') + "}",
      "{\"appId\":\"a\",\"at\":\"t\",\"deep\":" + std::string(5000, '[') + std::string(5000, ']') +
          "}",
      "{\"appId\":\"a\",\"at\":\"t\",\"deep\":" + std::string(5000, '[') + "}",
      "",
      "{",
      "{}",
      " { } ",
  };
  // Very long lines: long plain text, and escapes and multi-byte text far into a value.
  const std::string long_text(100'000, 'x');
  lines.push_back(R"({"appId":"a","at":"t","task":")" + long_text + "\"}");
  lines.push_back(R"({"appId":"a","at":"t","task":")" + long_text + "\\n" + long_text + "\"}");
  lines.push_back(R"({"appId":"a","at":"t","task":")" + long_text + "\xC3\xA9" + long_text + "\"}");
  lines.push_back(R"({"appId":"a","at":"t","task":")" + long_text + "\xC3" + long_text + "\"}");
  lines.push_back(R"({"appId":"a","at":"t","task":")" + long_text);
  lines.push_back(R"({"appId":")" + long_text + R"(","at":")" + long_text + "\"}");
  // A string's end, an escape, a multi-byte character and a control character at every place
  // of the 16-byte blocks the readers pass strings in.
  for (std::size_t length = 0; length < 40; ++length) {
    const std::string run(length, 'r');
    lines.push_back(R"({"appId":"a","at":")" + run + R"(","x":1})");
    lines.push_back(R"({"appId":"a","at":")" + run + R"(\"q","x":1})");
    lines.push_back(R"({"appId":"a","at":")" + run + "\xE2\x80\x94" + R"(","x":1})");
    lines.push_back(R"({"appId":"a","at":")" + run + "\x01" + R"(","x":1})");
    lines.push_back(R"({"appId":"a","at":"t","x":")" + run + "\\u0041\"}");
  }
  return lines;
}

void expect_same(const std::optional<AppUse>& read, const std::optional<test::ParsedUse>& parsed,
                 const std::string& line) {
  ASSERT_EQ(read.has_value(), parsed.has_value()) << line.substr(0, 200);
  if (read) {
    EXPECT_EQ(read->app_id, parsed->app_id) << line.substr(0, 200);
    EXPECT_EQ(read->at, parsed->at) << line.substr(0, 200);
  }
}

TEST(AppUse, BothReadersAgreeWithTheJsonParserOnAwkwardLines) {
  AppUseReader reader;
  int decided = 0;
  for (const auto& line : awkward_lines()) {
    const auto reference = parsed_use(line);
    expect_same(reader.read_in_full(line), reference, line);
    expect_same(reader.read(line), reference, line);
    const auto quick = quick_read_app_use(line);
    if (quick.outcome == QuickOutcome::undecided) continue;
    ++decided;
    expect_same(
        quick.outcome == QuickOutcome::app_use ? std::optional<AppUse>(quick.use) : std::nullopt,
        reference, line);
  }
  EXPECT_GT(decided, 0);
}

TEST(AppUse, TheQuickReadingDecidesTheLinesTheWorkerWrites) {
  // Decided lines never reach the full reader; these are the common shapes of the log.
  const std::string lines[] = {
      R"({"at":"2025-06-10T10:10:00.000Z","appId":"app-3","app":"Site builder","event":"tool",)"
      R"("runId":"run-9","runtime":"claude","tool":"Read","input":{"file_path":"/home/me/a.tsx",)"
      R"("limit":400},"decision":"allow","via":"policy"})",
      R"({"at":"2025-06-10T10:10:00.000Z","appId":"app-3","tool":"Bash",)"
      R"("input":{"command":"npm run build \u0026\u0026 npm test\n"},"ok":true,"n":-1.25})",
      "{\"appId\":\"app-3\",\"at\":\"t\",\"task\":\"Caf\xC3\xA9 \\u2014 fix\",\"x\":[]}",
      R"({ "appId": "a", "at": null, "ok": false })",
  };
  for (const auto& line : lines) {
    EXPECT_NE(quick_read_app_use(line).outcome, QuickOutcome::undecided) << line;
  }
}

TEST(AppUse, TextsWrittenWithEscapesAreDecoded) {
  AppUseReader reader;
  const auto use = reader.read(R"({"app\u0049d":"caf\u00e9","at":"\ud83d\ude00 \/"})");
  ASSERT_TRUE(use);
  EXPECT_EQ(use->app_id, "caf\xC3\xA9");
  EXPECT_EQ(use->at, "\xF0\x9F\x98\x80 /");
}

}  // namespace
}  // namespace kelo::audit
