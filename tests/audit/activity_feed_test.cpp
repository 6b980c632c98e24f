#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <fstream>

#include "audit/activity_command.hpp"
#include "audit/activity_feed.hpp"
#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "support/path_text.hpp"
#include "support/runtime.hpp"

namespace kelo::audit {
namespace {

using test::TempFolder;
using test::write_file;

void append(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

std::string task_line(int i) {
  return R"({"kind":"run","task":"task )" + std::to_string(i) + R"("})" + "\n";
}

struct Feed {
  TempFolder folder;
  std::filesystem::path log = folder / "audit.log";
  ActivityTally tally;
  kelo::Runtime runtime;
  PostToPool post = [this](std::function<void()> task) { runtime.post_blocking(std::move(task)); };
  OrderedJson read() { return activity_reply(log, tally, post); }
};

TEST(ActivityFeed, NoLogGivesAnEmptyFeed) {
  Feed feed;
  EXPECT_EQ(compact(feed.read()), R"({"entries":[],"total":0,"lastByApp":{}})");
  std::filesystem::create_directory(feed.log);  // a folder where the log should be
  EXPECT_EQ(compact(feed.read()), R"({"entries":[],"total":0,"lastByApp":{}})");
}

TEST(ActivityFeed, Sends200EntriesNewestFirstAndCountsEveryCompleteLine) {
  Feed feed;
  std::string text;
  for (int i = 0; i < 250; ++i) text += task_line(i);
  text += "\n   \nnot json\n";  // blank and unreadable lines count too
  write_file(feed.log, text);
  const auto reply = feed.read();
  ASSERT_EQ(reply["entries"].size(), 200u);
  EXPECT_EQ(reply["entries"][0]["summary"], "task 249");
  EXPECT_EQ(reply["entries"][199]["summary"], "task 50");
  EXPECT_EQ(reply["total"], 253);
}

TEST(ActivityFeed, EntriesComeFromTheLast512KiB) {
  // One line of exactly 524,288 bytes with its LF is read whole. With one byte more the read
  // starts at the file's second byte: a line that began one byte later is still whole, this
  // one loses its opening brace and is dropped.
  const std::string head = R"({"kind":"run","task":")";
  const std::string tail = "\"}\n";
  const std::string line = head + std::string(524'288 - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(line.size(), 524'288u);
  struct Case {
    std::string text;
    std::size_t entries;
    int total;
  };
  const Case cases[] = {
      {line, 1, 1},
      {" " + line, 1, 1},
      {line + "\n", 0, 2},
  };
  for (const auto& c : cases) {
    Feed feed;
    write_file(feed.log, c.text);
    const auto reply = feed.read();
    EXPECT_EQ(reply["entries"].size(), c.entries) << c.text.size();
    EXPECT_EQ(reply["total"], c.total) << c.text.size();  // the tally reads the whole file
  }
}

TEST(ActivityFeed, AnUnterminatedLastLineIsShownButNotCountedUntilItsLineBreak) {
  Feed feed;
  write_file(feed.log, R"({"appId":"a","at":"2025-01-01T00:00:00Z","kind":"run","task":"one"})"
                       "\n"
                       R"({"appId":"a","at":"2025-03-01T00:00:00Z","kind":"run","task":"two"})");
  auto reply = feed.read();
  ASSERT_EQ(reply["entries"].size(), 2u);
  EXPECT_EQ(reply["entries"][0]["summary"], "two");
  EXPECT_EQ(reply["total"], 1);
  EXPECT_EQ(compact(reply["lastByApp"]), R"({"a":"2025-01-01T00:00:00Z"})");

  append(feed.log, "\r\n");
  reply = feed.read();
  EXPECT_EQ(reply["total"], 2);
  EXPECT_EQ(compact(reply["lastByApp"]), R"({"a":"2025-03-01T00:00:00Z"})");
}

TEST(ActivityFeed, LastByAppKeepsTheGreatestTimeOfEachApp) {
  Feed feed;
  write_file(feed.log,
             R"({"appId":"a","at":"2025-01-02T10:00:00Z"})"
             "\n"
             R"({"appId":"a","at":"2025-01-01T09:00:00Z"})"
             "\n"
             R"({"appId":"b"})"
             "\n"
             R"({"appId":"c","at":"x","event":"op",)"  // split across the line break: unreadable
             "\n"
             R"({"appId":"d","at":5})"
             "\n"
             R"({"app\u0049d":"e","at":"escaped key, no plain appId"})"
             "\n"
             R"({"appId":"b","at":""})"
             "\n");
  const auto reply = feed.read();
  EXPECT_EQ(reply["total"], 7);
  EXPECT_EQ(compact(reply["lastByApp"]), R"({"a":"2025-01-02T10:00:00Z","b":""})");
}

TEST(ActivityFeed, LaterCallsReadOnlyWhatWasAppended) {
  Feed feed;
  write_file(feed.log, R"({"appId":"a","at":"1"})"
                       "\n");
  EXPECT_EQ(feed.read()["total"], 1);
  // An edit in place that keeps the length is not read again: the tally went past it.
  write_file(feed.log, R"({"appId":"z","at":"9"})"
                       "\n");
  auto reply = feed.read();
  EXPECT_EQ(reply["total"], 1);
  EXPECT_EQ(compact(reply["lastByApp"]), R"({"a":"1"})");

  // A partial line is carried until its LF arrives, in whatever pieces it is written.
  append(feed.log, R"({"appId":"b",)");
  EXPECT_EQ(feed.read()["total"], 1);
  append(feed.log, R"("at":"2"})"
                   "\n"
                   R"({"appId":"c","at":"3"})"
                   "\n");
  reply = feed.read();
  EXPECT_EQ(reply["total"], 3);
  EXPECT_EQ(compact(reply["lastByApp"]), R"({"a":"1","b":"2","c":"3"})");

  // Replaced by a shorter file: counted afresh.
  write_file(feed.log, R"({"appId":"n","at":"5"})"
                       "\n");
  reply = feed.read();
  EXPECT_EQ(reply["total"], 1);
  EXPECT_EQ(compact(reply["lastByApp"]), R"({"n":"5"})");

  // Another log path starts afresh as well.
  Feed other;
  write_file(other.log, "\n\n");
  EXPECT_EQ(activity_reply(other.log, feed.tally, feed.post)["total"], 2);
}

TEST(ActivityFeed, LinesSpanningReadChunksAreCountedOnce) {
  Feed feed;
  std::string text;
  int lines = 0;
  while (text.size() < 3 * 65'536 + 100) {
    text += R"({"appId":"app)" + std::to_string(lines % 7) + R"(","at":")" +
            std::to_string(1000 + lines) + R"(","pad":")" + std::string(lines % 300, 'p') + "\"}\n";
    ++lines;
  }
  write_file(feed.log, text);
  const auto reply = feed.read();
  EXPECT_EQ(reply["total"], lines);
  ASSERT_EQ(reply["lastByApp"].size(), 7u);
  for (int app = 0; app < 7; ++app) {
    int last = lines - 1;
    while (last % 7 != app) --last;
    EXPECT_EQ(reply["lastByApp"]["app" + std::to_string(app)], std::to_string(1000 + last));
  }
}

TEST(ActivityCommand, ReadsTheLogInTheKeloHome) {
  TempFolder home;
  const test::ScopedEnv kelo_home("KELO_HOME", utf8_of(home.path()).c_str());
  write_file(home / "audit.log",
             R"({"event":"op","kind":"git.push","branch":"main","appId":"a","at":"t"})"
             "\n");
  Runtime runtime;
  CommandTable table(runtime);
  add_activity_command(table, runtime);
  const auto reply = test::call(table, "activity", Json::object());
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["entries"][0]["summary"], "Pushed main");
  EXPECT_EQ((*reply)["total"], 1);
  EXPECT_EQ(compact((*reply)["lastByApp"]), R"({"a":"t"})");
}

}  // namespace
}  // namespace kelo::audit
