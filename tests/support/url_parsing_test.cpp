// What the conformance data does not reach: bytes that are not UTF-8, the parts' getters on a
// relative address, and form-encoded query strings.
#include <gtest/gtest.h>

#include "support/form_urlencoded.hpp"
#include "support/url.hpp"

namespace kelo::url {
namespace {

TEST(UrlParser, IllFormedUtf8ReadsAsReplacementCharacters) {
  const auto url = parse(
      "https://x/a\xFF"
      "b?\xC3#\xE2\x82");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://x/a%EF%BF%BDb?%EF%BF%BD#%EF%BF%BD");
  // In a host the replacement character is not allowed, as in a browser.
  EXPECT_FALSE(
      parse("https://ex\xFF"
            "ample.com/"));
}

TEST(UrlParser, ResolvesAgainstABaseAndReportsEachPart) {
  const auto base = parse("https://user:pw@Example.COM:8443/a/b/c?q#f");
  ASSERT_TRUE(base);
  const auto url = parse("../d/./e?x=1 2#frag ment", &*base);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://user:pw@example.com:8443/a/d/e?x=1%202#frag%20ment");
  EXPECT_EQ(url->host_text(), "example.com:8443");
  EXPECT_EQ(url->origin(), "https://example.com:8443");
  EXPECT_EQ(url->search(), "?x=1%202");
  EXPECT_EQ(url->hash(), "#frag%20ment");
  EXPECT_FALSE(parse("relative/only"));
}

struct FormCase {
  const char* input;
  std::vector<FormField> fields;
};

TEST(FormUrlencoded, SplitsDecodesAndKeepsEveryPairInOrder) {
  const FormCase cases[] = {
      {"", {}},
      {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
      {"&&x&=v&", {{"x", ""}, {"", "v"}}},
      {"a+b=c+%2B+d", {{"a b", "c + d"}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},
      {"u=https%3A%2F%2Fb.example%2Fx%3Fy%3D1%26z", {{"u", "https://b.example/x?y=1&z"}}},
      {"n=%C3%A9%FF", {{"n", "\xC3\xA9\xEF\xBF\xBD"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_form_urlencoded(c.input), c.fields) << c.input;
  }
  const auto fields = parse_form_urlencoded("a=1&a=2");
  ASSERT_NE(first_value(fields, "a"), nullptr);
  EXPECT_EQ(*first_value(fields, "a"), "1");
  EXPECT_EQ(first_value(fields, "b"), nullptr);
}

}  // namespace
}  // namespace kelo::url
