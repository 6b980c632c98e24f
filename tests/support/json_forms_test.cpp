#include <gtest/gtest.h>

#include "support/json.hpp"

namespace kelo {
namespace {

TEST(JsonForms, GenericValuesWriteMembersInByteOrderAtEveryLevel) {
  const auto value = Json::parse(R"({"remember":true,"b":{"z":1,"Z":2,"a":3},"approvalId":"x"})");
  EXPECT_EQ(compact_line(value),
            "{\"approvalId\":\"x\",\"b\":{\"Z\":2,\"a\":3,\"z\":1},\"remember\":true}\n");
}

TEST(JsonForms, ByteOrderPutsMultiByteNamesAfterAscii) {
  const auto value = Json::parse(R"({"é":1,"z":2,"A":3})");
  EXPECT_EQ(compact(value), "{\"A\":3,\"z\":2,\"é\":1}");
}

TEST(JsonForms, TypedRecordsKeepDeclaredOrderAndPassedThroughValuesKeepByteOrder) {
  OrderedJson record;
  record["running"] = false;
  record["paired"] = true;
  record["input"] = Json::parse(R"({"command":"ls","cwd":"/"})");
  record["app"] = nullptr;
  EXPECT_EQ(compact(record),
            R"({"running":false,"paired":true,"input":{"command":"ls","cwd":"/"},"app":null})");
}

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
  EXPECT_TRUE(parse_whole(nested(128)));
  EXPECT_FALSE(parse_whole(nested(129)));
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(parse_whole("\"" + std::string(1000, '[') + "\""));
  // Deep enough to exhaust the stack when copied or written, small enough to arrive in one read.
  const auto deep = R"({"gated":)" + nested(60'000) + "}";
  EXPECT_FALSE(parse_whole(deep));
  EXPECT_EQ(read_json(deep).error(), "the text nests more than 128 levels deep");
  EXPECT_EQ(read_json(nested(3)), Json::parse("[[[]]]"));

  std::string large = "\"" + std::string(largest_json_text, 'a') + "\"";
  EXPECT_FALSE(parse_whole(large));
  EXPECT_EQ(read_json(large).error(), "the text is larger than 16777216 bytes");
  large.resize(largest_json_text - 1);
  large.back() = '"';
  EXPECT_TRUE(parse_whole(large));
  EXPECT_TRUE(read_json("{").error().starts_with("parse error at line 1, column 2"));
}

TEST(JsonForms, NonAsciiTextIsWrittenAsIs) {
  EXPECT_EQ(compact(Json("Kelo — ok")), "\"Kelo — ok\"");
}

}  // namespace
}  // namespace kelo
