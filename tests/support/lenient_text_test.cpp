/*
 * Checks the text helpers byte by byte: decoding and measuring UTF-8 that may be ill-formed,
 * cutting by scalar values, trimming, splitting into lines, and finding the first line of mixed
 * output that is JSON. Inputs are spelled as byte escapes where the exact bytes matter.
 */
#include <gtest/gtest.h>

#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string decoded;
};

// Bytes that begin a possible sequence are replaced together, others one by one. E2 80 could start
// a three-byte character, so it gives one U+FFFD. A0 can never follow ED, so ED A0 80 gives three.
TEST(LenientUtf8, ReplacesEachMaximalIllFormedSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  const DecodeCase cases[] = {
      {"plain ascii", "hello", "hello"},
      {"valid multibyte", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"lone continuation", "a\x80z", "a" + fffd + "z"},
      {"truncated three-byte at end", "a\xE2\x80", "a" + fffd},
      {"truncated sequence before ascii", "\xE2\x80z", fffd + "z"},
      {"overlong two-byte", "\xC0\xAF", fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"invalid lead byte", "\xFF", fffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::decode_lenient(c.bytes), c.decoded) << c.name;
    // Valid text is exactly the text that lenient decoding leaves unchanged, so the table needs no
    // separate flag.
    EXPECT_EQ(utf8::is_valid(c.bytes), c.bytes == c.decoded) << c.name;
  }
}

TEST(LenientUtf8, MeasuresTheSequenceAtAPlace) {
  struct Case {
    std::string bytes;
    std::size_t pos;
    int length;  // negated: the ill-formed part to replace
  };
  // The negated length covers only the bytes that belong together: F0 9F 98 before a 'z' gives -3,
  // leaving the 'z' to be read next.
  const Case cases[] = {
      {"a", 0, 1},
      {"x\xC3\xA9", 1, 2},
      {"\xE2\x80\x94", 0, 3},
      {"\xF0\x9F\x98\x80", 0, 4},
      {"\xE2\x80", 0, -2},
      {"\xF0\x9F\x98z", 0, -3},
      {"\xC0\xAF", 0, -1},
      {"\xED\xA0\x80", 0, -1},
      {"\xF4\x90\x80\x80", 0, -1},
      {"\x80", 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::sequence_at(c.bytes, c.pos), c.length) << c.bytes;
}

TEST(LenientUtf8, CountsAndCutsByScalarValues) {
  // Eight bytes but four scalar values, of 1, 2, 4 and 1 bytes. The first two therefore take three
  // bytes, and asking for ten returns the whole text.
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";
  EXPECT_EQ(utf8::scalar_count(text), 4u);
  EXPECT_EQ(utf8::first_scalars(text, 2), "a\xC3\xA9");
  EXPECT_EQ(utf8::first_scalars(text, 10), text);
}

TEST(TextTrim, RemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(text::trim(" \t\r\n x y \n"), "x y");
  EXPECT_EQ(text::trim("\xC2\xA0\xE3\x80\x80word\xE2\x80\xA8"),
            "word");                                              // NBSP, ideographic space, LS
  EXPECT_EQ(text::trim("\xE2\x80\x8Bword"), "\xE2\x80\x8Bword");  // zero-width space stays
  EXPECT_EQ(text::trim("   "), "");
}

TEST(TextLines, SplitsAtLineFeedAndDropsCarriageReturnBeforeIt) {
  using Lines = std::vector<std::string_view>;
  // An empty line between two line feeds is kept, but a line feed at the very end adds no empty
  // line after it.
  EXPECT_EQ(text::lines("a\r\nb\n\nc"), (Lines{"a", "b", "", "c"}));
  EXPECT_EQ(text::lines("a\n"), (Lines{"a"}));
  EXPECT_EQ(text::lines("a\rb\n"), (Lines{"a\rb"}));
  EXPECT_TRUE(text::lines("").empty());
}

TEST(FirstJsonLine, TheFirstLineThatReadsWhollyDecides) {
  // The second line starts with JSON but has text after it, so it is passed over. The third reads
  // wholly despite the spaces around it, and the fourth no longer counts.
  const auto found =
      text::first_json_line("starting up\n{\"a\":1} and more\n  {\"a\":2}  \n{\"a\":3}\n");
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)["a"], 2);
  EXPECT_FALSE(text::first_json_line("no json here\n\n"));
}

// [1] reads as JSON and would decide by itself; the predicate turns it down and the search goes on
// to the object.
TEST(FirstJsonLine, AcceptanceSkipsLinesThatAreJsonOfTheWrongShape) {
  const auto found = text::first_json_line("[1]\n{\"version\":\"1\"}\n",
                                           [](const Json& v) { return v.is_object(); });
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)["version"], "1");
}

}  // namespace
}  // namespace kelo
