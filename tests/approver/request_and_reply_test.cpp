// The request line and the reply lines as text, and what a chooser's answer comes to.
#include <gtest/gtest.h>

#include "approver/approval_reply.hpp"
#include "approver/approval_request.hpp"
#include "approver/folder_chooser.hpp"

namespace kelo::approver {
namespace {

TEST(RequestLine, OnlyPickAndGrantAsWrittenAreKindsOfTheirOwn) {
  const std::pair<const char*, Kind> cases[] = {
      {"pick", Kind::pick}, {"grant", Kind::grant}, {"Grant", Kind::tool},  {"GRANT", Kind::tool},
      {"tool", Kind::tool}, {"", Kind::tool},       {"grant ", Kind::tool}, {"Pick", Kind::tool}};
  for (const auto& [kind, normalised] : cases) EXPECT_EQ(normalised_kind(kind), normalised) << kind;
}

TEST(RequestLine, RefusesNestingDeeperThanTheLimit) {
  const auto nested = [](int depth) {
    return R"({"approvalId":"a","tool":"T","input":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(read_request_line(nested(127)));
  EXPECT_FALSE(read_request_line(nested(128)));
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(read_request_line(R"({"approvalId":"a","tool":"T","input":")" +
                                std::string(500, '[') + "\\\"\"}"));
}

TEST(RequestLine, TakesALineUpToTheLimit) {
  const std::string head = R"({"approvalId":"big","tool":"Bash","input":")";
  const std::string tail = R"("})";
  auto line = head + std::string(request_line_limit - head.size() - tail.size(), 'x') + tail;
  EXPECT_TRUE(read_request_line(line + "\r"));
  line.insert(head.size(), "x");
  EXPECT_FALSE(read_request_line(line));
}

TEST(FolderChoice, TrimsTrailingSeparatorsAndRefusesTheTopOfADisk) {
  const struct {
    std::optional<std::string> chosen;
    std::optional<std::string> folder;  // nothing: refused
  } cases[] = {
      {"/home/ada/Work/", "/home/ada/Work"},
      {"/srv/a\\/\\", "/srv/a"},
      {"C:\\Projects\\", "C:\\Projects"},
      {"/", std::nullopt},
      {"//", std::nullopt},
      {"C:\\", std::nullopt},
      {"D:", std::nullopt},
      {"/mnt/x:", std::nullopt},
      {"/home/b\xff", "/home/b\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.chosen);
    const auto choice = folder_choice(c.chosen);
    if (c.folder) {
      ASSERT_TRUE(std::holds_alternative<ChosenFolder>(choice));
      EXPECT_EQ(std::get<ChosenFolder>(choice).path, *c.folder);
    } else {
      EXPECT_TRUE(std::holds_alternative<RefusedFolder>(choice));
    }
  }
  EXPECT_TRUE(std::holds_alternative<NoFolder>(folder_choice(std::nullopt)));
}

TEST(FolderChoice, TheChoosersTitleNamesTheAskerOnOneVisibleLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Notes", "Notes asks for a folder"},
      {"  Notes\t", "Notes asks for a folder"},
      {"", "An app asks for a folder"},
      {" \n ", "An app asks for a folder"},
      {"\u202e\u200b", "An app asks for a folder"},
      {"Site\nBuilder", "Site Builder asks for a folder"},
      {"Notes\u202e: choose", "Notes: choose asks for a folder"},
      {"Kelo\u2066\u2069", "Kelo asks for a folder"},
  };
  for (const auto& [app, title] : cases) EXPECT_EQ(pick_chooser_title(app), title) << app;
  // A long name is cut so the words after it stay in the title bar.
  const std::string long_name(200, 'x');
  EXPECT_EQ(pick_chooser_title(long_name),
            std::string(chooser_asker_limit, 'x') + "… asks for a folder");
}

TEST(ReplyLine, EscapesTextTheWayJsonDoes) {
  EXPECT_EQ(
      folder_reply("q\"1", ChosenFolder{"/w/\"x\"\n"}),
      R"({"approvalId":"q\"1","decision":"allow","path":"/w/\"x\"\n","reason":"Chosen on the machine."})"
      "\n");
  EXPECT_EQ(
      answered_reply("é", std::nullopt),
      R"({"approvalId":"é","decision":"deny","reason":"Declined in the Kelo app.","remember":false})"
      "\n");
}

}  // namespace
}  // namespace kelo::approver
