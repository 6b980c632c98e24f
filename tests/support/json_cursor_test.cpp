/*
 * Runs the JSON cursor over tables of text in its two modes, with the JSON parser as the
 * yardstick. The decoding mode must take and refuse the same texts as the parser. The declining
 * mode may refuse more, but must not take what the decoding mode refuses.
 */
#include "support/json_cursor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json.hpp"

namespace kelo::json {
namespace {

// `levels` containers inside one another, objects and arrays taking turns from the outside in,
// around a 1; `wrong_at` (1 = the outermost) closes that level with the other bracket.
std::string nested(int levels, int wrong_at = 0) {
  std::string text;
  for (int level = 1; level <= levels; ++level) text += level % 2 ? R"({"k":)" : "[";
  text += "1";
  for (int level = levels; level >= 1; --level) {
    const bool object = level % 2 == 1;
    // Odd levels are objects, and the comparison flips the bracket at `wrong_at`. So nested(2)
    // gives {"k":[1]} and nested(2, 2) gives {"k":[1}}.
    text += (object != (level == wrong_at)) ? "}" : "]";
  }
  return text;
}

template <Mode mode>
bool skips_whole(const std::string& text) {
  Cursor<mode> cursor(text);
  // Skipping reads a single value, so the end check is what turns down text with something left
  // over.
  return cursor.skip_value() && cursor.at_end();
}

TEST(JsonCursor, TheDecliningModeRefusesWhatTheDecodingModeChecksTheLongWay) {
  struct Case {
    std::string text;
    bool decoded;   // taken by the decoding mode, as by the JSON parser
    bool declined;  // JSON the declining mode refuses, leaving it to the decoding one
  };
  // Several rows sit on either side of a limit. A 1 with 299 zeros is taken by both modes, with
  // 300 zeros only by the decoding one, and with 400 by neither, being beyond a double. Likewise
  // 64 levels pass in both modes and 65 only in the decoding one.
  const std::vector<Case> cases = {
      {R"({"a":[1,-0.5,true,false,null,"x\n\u00e9"],"b":{}})", true, false},
      {"1e5", true, true},
      {"-2.5E-3", true, true},
      {"1e999", false, false},
      {"1" + std::string(300, '0'), true, true},
      {"1" + std::string(299, '0'), true, false},
      {"1" + std::string(299, '0') + ".25", true, false},
      {"1" + std::string(400, '0'), false, false},
      {R"("\ud83d\ude00")", true, true},
      {R"("\ude00")", false, false},
      {R"("\ud83d")", false, false},
      {R"("\u12")", false, false},
      {"\"caf\xC3\xA9\"", true, false},
      {"\"bad\xC3\"", false, false},
      {nested(64), true, false},
      {nested(65), true, true},
      {nested(100), true, true},
      {nested(100, 3), false, false},  // a level kept past the word's 64 bits, closed wrongly
      {nested(100, 90), false, false},
      {std::string(5000, '[') + std::string(5000, ']'), true, true},
      {"[1,]", false, false},
      {R"({"k":1,})", false, false},
      {"tru", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    // Some texts run to 10,000 characters, so failure messages show only the start.
    const auto label = c.text.substr(0, 80);
    EXPECT_EQ(skips_whole<Mode::decode>(c.text), c.decoded) << label;
    // The `false` makes the parser return a discarded value on bad text instead of throwing.
    EXPECT_EQ(!Json::parse(c.text, nullptr, false).is_discarded(), c.decoded) << label;
    EXPECT_EQ(skips_whole<Mode::decline>(c.text), c.decoded && !c.declined) << label;
  }
}

TEST(JsonCursor, StringsGiveTheirBytesAndDecodeOnRequest) {
  struct Case {
    std::string text;
    std::string body;
    bool escaped;
    std::string decoded;
  };
  const std::vector<Case> cases = {
      {R"("plain")", "plain", false, "plain"},
      {R"("")", "", false, ""},
      {R"("caf\u00e9 \/ \"q\" \\")", R"(caf\u00e9 \/ \"q\" \\)", true, "caf\xC3\xA9 / \"q\" \\"},
      {R"("\b\f\n\r\t")", R"(\b\f\n\r\t)", true, "\b\f\n\r\t"},
      {R"("\ud83d\ude00!")", R"(\ud83d\ude00!)", true, "\xF0\x9F\x98\x80!"},
  };
  for (const auto& c : cases) {
    Cursor<Mode::decode> cursor(c.text);
    std::string_view body;
    bool escaped = false;
    std::string out;
    // `body` receives the raw characters between the quotes with escapes untouched, while `out`
    // receives the decoded text.
    ASSERT_TRUE(cursor.string(body, escaped, &out)) << c.text;
    EXPECT_TRUE(cursor.at_end()) << c.text;
    EXPECT_EQ(body, c.body) << c.text;
    EXPECT_EQ(escaped, c.escaped) << c.text;
    EXPECT_EQ(out, c.decoded) << c.text;
    std::string buffer;
    // Decoding later, from the raw body and its flag, must give the same text as decoding during
    // the read.
    EXPECT_EQ(string_text(body, escaped, buffer), c.decoded) << c.text;
  }
}

}  // namespace
}  // namespace kelo::json
