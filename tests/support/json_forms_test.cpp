/*
 * Pins down the exact text the JSON helpers write and the limits on what they read. Member order,
 * indentation and line ends are compared byte for byte. On the reading side, `parse_whole` only
 * tells whether text was taken, while `read_json` also gives the reason for a refusal, and both
 * must agree on the value.
 */
#include <gtest/gtest.h>

#include "support/json.hpp"

namespace kelo {
namespace {

// Capitals sort before small letters, as 'Z' is 0x5A and 'a' is 0x61. `compact_line` also ends the
// text with a line feed.
TEST(JsonForms, GenericValuesWriteMembersInByteOrderAtEveryLevel) {
  const auto value = Json::parse(R"({"remember":true,"b":{"z":1,"Z":2,"a":3},"approvalId":"x"})");
  EXPECT_EQ(compact_line(value),
            "{\"approvalId\":\"x\",\"b\":{\"Z\":2,\"a\":3,\"z\":1},\"remember\":true}\n");
}

// In UTF-8 "é" starts with 0xC3, above 'z' at 0x7A.
TEST(JsonForms, ByteOrderPutsMultiByteNamesAfterAscii) {
  const auto value = Json::parse(R"({"é":1,"z":2,"A":3})");
  EXPECT_EQ(compact(value), "{\"A\":3,\"z\":2,\"é\":1}");
}

TEST(JsonForms, TypedRecordsKeepDeclaredOrderAndPassedThroughValuesKeepByteOrder) {
  OrderedJson record;
  record["running"] = false;
  record["paired"] = true;
  // This object is a `Json`, so its members are already in byte order when it enters the ordered
  // record.
  record["input"] = Json::parse(R"({"command":"ls","cwd":"/"})");
  record["app"] = nullptr;
  EXPECT_EQ(compact(record),
            R"({"running":false,"paired":true,"input":{"command":"ls","cwd":"/"},"app":null})");
}

// An empty object stays on one line as {}, while an array with an element is opened over several.
TEST(JsonForms, RulesFileIsIndentedByTwoWithoutFinalLineBreak) {
  const auto value = Json::parse(R"({"roots":["/w"],"maxConcurrency":2,"defaultModels":{}})");
  EXPECT_EQ(
      indented(value),
      "{\n  \"defaultModels\": {},\n  \"maxConcurrency\": 2,\n  \"roots\": [\n    \"/w\"\n  ]\n}");
}

TEST(JsonForms, ParseWholeAcceptsSurroundingSpaceOnly) {
  EXPECT_TRUE(parse_whole("  {\"a\":1}\t"));
  EXPECT_FALSE(parse_whole("{\"a\":1} trailing"));
  EXPECT_FALSE(parse_whole(""));
  EXPECT_FALSE(parse_whole("{\"a\":"));
}

TEST(JsonForms, OutsideTextTooDeepOrTooLargeIsRefusedUnread) {
  const auto nested = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // 128 levels is the deepest nesting taken; one more is refused.
  EXPECT_TRUE(parse_whole(nested(128)));
  EXPECT_FALSE(parse_whole(nested(129)));
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(parse_whole("\"" + std::string(1000, '[') + "\""));
  // Deep enough to exhaust the stack when copied or written, small enough to arrive in one read.
  const auto deep = R"({"gated":)" + nested(60'000) + "}";
  // About 120 KB, far below the size limit, so it is the depth of 60,001 levels that gets it
  // refused.
  EXPECT_FALSE(parse_whole(deep));
  EXPECT_EQ(read_json(deep).error(), "the text nests more than 128 levels deep");
  EXPECT_EQ(read_json(nested(3)), Json::parse("[[[]]]"));

  // The two quotes bring the text to two bytes over the limit.
  std::string large = "\"" + std::string(largest_json_text, 'a') + "\"";
  EXPECT_FALSE(parse_whole(large));
  EXPECT_EQ(read_json(large).error(), "the text is larger than 16777216 bytes");
  // Cutting to one byte under the limit loses the closing quote, so the last 'a' is overwritten
  // with one to keep the string valid.
  large.resize(largest_json_text - 1);
  large.back() = '"';
  EXPECT_TRUE(parse_whole(large));
  EXPECT_TRUE(read_json("{").error().starts_with("parse error at line 1, column 2"));
}

TEST(JsonForms, NumbersBeyondADoubleReadAsNullAndNothingElseChanges) {
  struct Case {
    std::string text;
    const char* reads_as;
  };
  // The size of the whole number decides, not its exponent alone. In the fourth row the 1 stands
  // at the 401st decimal place, so the value is 1e-401 times 1e710, or 1e309, which is beyond a
  // double. Digits inside strings and member names are left alone.
  const Case cases[] = {
      {R"({"a":1E400,"b":[2,-32E677,"1E400"]})", R"({"a":null,"b":[2,null,"1E400"]})"},
      {"1e309", "null"},
      {"[" + std::string(400, '9') + "]", "[null]"},
      {"[0." + std::string(400, '0') + "1E710]", "[null]"},
      // The largest double, and the first text that rounds beyond it.
      {"[1.7976931348623157e308,1.7976931348623159e308]", "[1.7976931348623157e+308,null]"},
      // Too small for a double is zero, as before.
      {"[1E-400,0E999999999999]", "[0.0,0.0]"},
      {R"({"k\"1E400":1})", R"({"k\"1E400":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto whole = parse_whole(c.text);
    ASSERT_TRUE(whole);
    EXPECT_EQ(compact(*whole), c.reads_as);
    const auto read = read_json(c.text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, *whole);
  }
  // Text that is not JSON stays refused, with the reason at its place in the text as sent.
  for (const char* text : {"[1E400 x]", "[1E400-5]", "[1E400.]", "nul1E400"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_whole(text));
    EXPECT_FALSE(read_json(text));
  }
  // The x is the eighth character as sent. Counted in a text where null had replaced the five
  // characters of 1E400, it would be the seventh.
  EXPECT_TRUE(read_json("[1E400 x]")
                  .error()
                  .starts_with("parse error at line 1, column 8: syntax error while parsing array "
                               "- invalid literal"));
}

TEST(JsonForms, NonAsciiTextIsWrittenAsIs) {
  EXPECT_EQ(compact(Json("Kelo — ok")), "\"Kelo — ok\"");
}

}  // namespace
}  // namespace kelo
