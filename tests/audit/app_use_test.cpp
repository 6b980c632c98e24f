#include <gtest/gtest.h>

#include "audit/app_use.hpp"
#include "support/json.hpp"

namespace kelo::audit {
namespace {

// What the JSON parser makes of the line: the reference the fast reader must agree with.
std::optional<AppUse> parsed(std::string_view line) {
  auto value = Json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  std::optional<std::string> app_id, at;
  for (const auto& [key, slot] : {std::pair{"appId", &app_id}, std::pair{"at", &at}}) {
    const auto member = value.find(key);
    if (member == value.end() || member->is_null()) continue;
    if (!member->is_string()) return std::nullopt;
    *slot = member->get<std::string>();
  }
  if (!app_id || !at) return std::nullopt;
  return AppUse{*app_id, *at};
}

TEST(AppUse, AgreesWithTheJsonParserOnAwkwardLines) {
  const std::string lines[] = {
      R"({"appId":"a","at":"2025-01-01"})",
      R"(  {"at":"t","x":{"y":[1,{"z":null}],"w":"}"},"appId":"a"}  )",
      "{\"appId\":\"a\",\"at\":\"t\"}\r",
      R"({"appId":"a"})",
      R"({"appId":"a","at":null})",
      R"({"appId":"a","at":"1","at":"2"})",
      R"({"appId":"a","at":"1","at":null})",
      R"({"appId":5,"at":"t"})",
      R"({"appId":["a"],"at":"t"})",
      R"({"app\u0049d":"esc\"aped\\\/\b\f\n\r\t","at":"\u00e9\ud83d\ude00"})",
      R"({"appId":"a","at":"\ud83d"})",
      R"({"appId":"a","at":"\ude00"})",
      R"({"appId":"a","at":"\ud83dx"})",
      R"({"appId":"a","at":"\u12"})",
      R"({"appId":"a","at":"\x"})",
      "{\"appId\":\"a\",\"at\":\"tab\there\"}",
      "{\"appId\":\"a\",\"at\":\"caf\xC3\xA9\"}",
      "{\"appId\":\"a\",\"at\":\"bad\xC3\"}",
      "{\"appId\":\"a\",\"at\":\"bad\xED\xA0\x80\"}",
      "{\"appId\":\"a\",\"at\":\"t\"}\xEF\xBB\xBF",
      R"({"appId":"a","at":"t","n":[0,-0,1.5,-2e-3,1E+9,12345678901234567890123]})",
      R"({"appId":"a","at":"t","n":1e999})",
      R"({"appId":"a","at":"t","n":-1e999})",
      R"({"appId":"a","at":"t","n":1e-999})",
      R"({"appId":"a","at":"t","n":0.000000000000000000001e-400})",
      R"({"appId":"a","at":"t","n":100000000000000000000e289})",
      "{\"appId\":\"a\",\"at\":\"t\",\"n\":1" + std::string(400, '0') + "}",
      "{\"appId\":\"a\",\"at\":\"t\",\"n\":1" + std::string(300, '0') + "}",
      R"({"appId":"a","at":"t","n":01})",
      R"({"appId":"a","at":"t","n":1.})",
      R"({"appId":"a","at":"t","n":.5})",
      R"({"appId":"a","at":"t","n":-})",
      R"({"appId":"a","at":"t","n":+1})",
      R"({"appId":"a","at":"t","n":[1,]})",
      R"({"appId":"a","at":"t",})",
      R"({"appId":"a","at":"t"} {})",
      R"({"appId":"a","at":"t","b":tru})",
      R"({"appId":"a","at":"t","b":[true,false,null]})",
      R"({"appId":"a" "at":"t"})",
      R"({"appId"::"a","at":"t"})",
      R"({appId:"a","at":"t"})",
      R"(["appId","at"])",
      std::string("{\"appId\":\"a\",\"at\":\"t\0\"}", 23),
      std::string("{\"appId\":\"a\",\"at\":\"t\"} \0 junk", 29),
      std::string("{\"appId\":\"a\",\"at\":\0\"t\"}", 23),
      "{\"appId\":\"a\",\"at\":\"t\",\"deep\":" + std::string(5000, '[') + std::string(5000, ']') +
          "}",
      "{\"appId\":\"a\",\"at\":\"t\",\"deep\":" + std::string(5000, '[') + "}",
      "",
      "{",
  };
  for (const auto& line : lines) {
    const auto fast = read_app_use(line);
    const auto reference = parsed(line);
    ASSERT_EQ(fast.has_value(), reference.has_value()) << line;
    if (fast) {
      EXPECT_EQ(fast->app_id, reference->app_id) << line;
      EXPECT_EQ(fast->at, reference->at) << line;
    }
  }
}

}  // namespace
}  // namespace kelo::audit
