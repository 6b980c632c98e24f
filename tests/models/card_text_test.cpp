/*
 * Pins down how model card Markdown becomes short plain entries, from cleaning a single line up to
 * whole sample cards. Most tests walk a table and compare exact results, naming the failing case
 * by its markup, description or file. Whole cards are compared as compact JSON, so one string
 * covers the kind, text and order of the entries.
 */
#include <gtest/gtest.h>

#include "common/temp_folder.hpp"
#include "models/card_text.hpp"
#include "models/loopback_server.hpp"

namespace kelo::models {
namespace {

TEST(CardText, CleaningTurnsMarkupIntoPlainText) {
  struct Case {
    const char* markup;
    const char* plain;
  };
  // Emphasis marks are dropped outside brackets but kept inside them: "[*kept* _as is_]" loses
  // only its brackets, and so does text after a bracket that never closes. An underscore within a
  // word goes too, giving "snakecase". An image's address may follow after a space, as in "![a]
  // (b)". An unclosed tag takes the rest of the line with it, while a lone ">" stays. No-break and
  // em spaces collapse like ordinary ones.
  const Case cases[] = {
      {"**Bold** [link](docs/a.md) text ![img](a.png) <br> end", "Bold link text end"},
      {"![a](x) ![b](y)tail", "tail"},
      {"!![a](x)[b](y)", ""},  // removing the first image makes a second one
      {"![never closed", "!never closed"},
      {"keep ![a] (b) and x)", "keep and x)"},
      {"[*kept* _as is_]", "*kept* _as is_"},
      {"[no close *here*", "no close *here*"},
      {"[t](never closed", "t"},
      {"a <tag never closed", "a"},
      {"x > y", "x > y"},
      {"snake_case #tag `code`", "snakecase tag code"},
      {"  spread \t out\u00A0\u2003here  ", "spread out here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_inline(c.markup), c.plain) << c.markup;
}

// Flattens the entries to one string, so a mismatch prints the full list that was produced.
std::string readme_of(std::string_view text) {
  return compact(card_readme(text));
}

TEST(CardText, LinesBecomeHeadingsItemsAndParagraphs) {
  struct Case {
    const char* what;
    std::string text;
    std::string entries;
  };
  // Some near misses matter as much as the matches. "--" is too short for a rule, so it joins the
  // paragraph as "three --", whereas "===" ends one. "-d" lacks the space an item needs and "- "
  // has no text, so the two lines become the paragraph "-d -". The lone byte E9 is not valid UTF-8
  // and comes out as U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {"front matter is skipped", "---\nlicense: mit\n---\n# Title",
       R"([{"kind":"head","text":"Title"}])"},
      {"an unclosed front matter is read as text", "---\nlicense: mit\n",
       R"([{"kind":"text","text":"license: mit"}])"},
      {"fenced blocks contribute nothing",
       "Before\n```py\n# not a heading\n```\n~~~\nskip\n~~~\nAfter",
       R"([{"kind":"text","text":"Before"},{"kind":"text","text":"After"}])"},
      {"rules and underlines end a paragraph", "one\n***\ntwo\n===\nthree\n--\n",
       R"([{"kind":"text","text":"one"},{"kind":"text","text":"two"},{"kind":"text","text":"three --"}])"},
      {"consecutive lines join with one space", "first line\n  second line  \n\nnext",
       R"([{"kind":"text","text":"first line second line"},{"kind":"text","text":"next"}])"},
      {"headings lose their marks; empty ones vanish", "### *Deep* ###\n#\n#   \n",
       R"([{"kind":"head","text":"Deep"}])"},
      {"items of three kinds", "- a\n* b\n+ c\n-d\n- ",
       R"([{"kind":"item","text":"a"},{"kind":"item","text":"b"},{"kind":"item","text":"c"},)"
       R"({"kind":"text","text":"-d -"}])"},
      {"a paragraph flushes before a heading", "para\n# Head\nmore",
       R"([{"kind":"text","text":"para"},{"kind":"head","text":"Head"},{"kind":"text","text":"more"}])"},
      {"CRLF lines", "# A\r\n\r\nb\r\nc\r\n",
       R"([{"kind":"head","text":"A"},{"kind":"text","text":"b c"}])"},
      {"invalid UTF-8 is replaced", "# caf\xE9",
       "[{\"kind\":\"head\",\"text\":\"caf\xEF\xBF\xBD\"}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(readme_of(c.text), c.entries) << c.what;
}

TEST(CardText, EntriesAreCutInCharactersAndTheListAt30) {
  std::string headings;
  // Headings H0 to H49 go in; the first 30 are kept, so the last one held is H29.
  for (int i = 0; i < 50; ++i) headings += "# H" + std::to_string(i) + "\n";
  const auto entries = card_readme(headings);
  ASSERT_EQ(entries.size(), 30u);
  EXPECT_EQ(entries[29]["text"], "H29");

  // Paragraph lines stop being read once 30 entries are held.
  std::string items;
  // The items alone fill the list, so neither the paragraph nor the heading after them may add an
  // entry.
  for (int i = 0; i < 30; ++i) items += "- i" + std::to_string(i) + "\n";
  EXPECT_EQ(card_readme(items + "tail\n# after").size(), 30u);

  const std::string e = "\xC3\xA9";  // two bytes, one character
  std::string long_head = "# ", long_item = "- ", long_text;
  // 700 characters is more than the largest limit, 600, so all three kinds are cut.
  for (int i = 0; i < 700; ++i) {
    long_head += e;
    long_item += e;
    long_text += e;
  }
  // Every kept character is two bytes, so half the size is the count in characters. A heading cut
  // at 120 characters holds 240 bytes; a cut at 120 bytes would show up here as 60.
  auto cut = [&](const std::string& line) {
    return card_readme(line)[0]["text"].get<std::string>().size() / 2;
  };
  EXPECT_EQ(cut(long_head), 120u);
  EXPECT_EQ(cut(long_item), 400u);
  EXPECT_EQ(cut(long_text), 600u);
}

TEST(CardText, ReadsTheHubsSampleCards) {
  const auto cards = test::conformance() / "hub" / "model-cards";
  struct Case {
    const char* file;
    const char* entries;
  };
  const Case cases[] = {
      {"sample_simple.md",
       R"([{"kind":"head","text":"my-cool-model"},{"kind":"head","text":"Model description"},)"
       R"({"kind":"text","text":"You can embed local or remote images using"}])"},
      {"sample_windows_line_breaks.md",
       R"([{"kind":"head","text":"Hello old Windows line breaks"}])"},
      {"sample_invalid_card_data.md",
       R"([{"kind":"head","text":"invalid-card-data"},{"kind":"text","text":"This card should fail )"
       R"(when trying to load it in because the card data between the --- is a list instead of a dict."}])"},
      {"sample_datasetcard_simple.md",
       R"([{"kind":"head","text":"Dataset Card for Sample Segmentation"},{"kind":"text","text":)"
       R"("This is a sample dataset card for a semantic segmentation dataset."}])"},
  };
  for (const auto& c : cases) {
    // The file is read in binary, so the carriage returns of the Windows sample reach card_readme
    // unchanged. A missing sample reads as empty text and shows up as a mismatch under its file
    // name.
    EXPECT_EQ(readme_of(test::read_file(cards / c.file)), c.entries) << c.file;
  }
}

}  // namespace
}  // namespace kelo::models
