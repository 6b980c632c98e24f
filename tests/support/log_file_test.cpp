// The log file of a program without a console: lines kept as written but for what could let
// someone act as this computer, and the file turned over at its limit with one old file kept.
#include "support/log_file.hpp"

#include <gtest/gtest.h>

#include "common/temp_folder.hpp"
#include "support/log.hpp"

namespace kelo {
namespace {

using test::read_file;

TEST(LogFile, KeepsLinesButNotTheirSecrets) {
  struct Case {
    const char* line;
    const char* kept;
  };
  const Case cases[] = {
      {"[kelo] approvals: \\\\.\\pipe\\kelo-approver",
       "[kelo] approvals: \\\\.\\pipe\\kelo-approver"},
      {"[worker] [kelo] Your code: WXYZ-1234", "[worker] [kelo] Your code: \u2026"},
      {"[worker] Approve at: https://kelo.example/approve?code=WXYZ-1234&x=1 now",
       "[worker] Approve at: https://kelo.example/approve?\u2026 now"},
      {"[worker] connected to wss://broker.example/socket#token",
       "[worker] connected to wss://broker.example/socket#\u2026"},
      {"[worker] see https://a.example/p?q and https://b.example/r",
       "[worker] see https://a.example/p?\u2026 and https://b.example/r"},
      {"[kelo] a plain line? with a question", "[kelo] a plain line? with a question"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_secrets(c.line), c.kept) << c.line;
}

TEST(LogFile, TurnsOverAtItsLimitKeepingOneOldFile) {
  test::TempFolder folder;
  const auto path = folder / "kelo.log";
  test::write_file(path, "[kelo] from before\n");
  {
    auto file = LogFile::open(path, 64);
    ASSERT_TRUE(file) << file.error();
    file->write("[kelo] appended to what was there");  // 19 + 34 bytes: still under 64
    EXPECT_EQ(read_file(path), "[kelo] from before\n[kelo] appended to what was there\n");
    file->write("[kelo] second");  // would pass the limit: the file turns over first
    EXPECT_EQ(read_file(folder / "kelo.log.1"),
              "[kelo] from before\n[kelo] appended to what was there\n");
    EXPECT_EQ(read_file(path), "[kelo] second\n");
    file->write(std::string(70, 'x'));  // a line longer than the limit still gets written
    file->write("[kelo] third");
    EXPECT_EQ(read_file(folder / "kelo.log.1"), std::string(70, 'x') + "\n");
    EXPECT_EQ(read_file(path), "[kelo] third\n");
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "kelo.log.2"));
}

TEST(LogFile, ReceivesEveryDiagnosticLineOnceItIsTheSink) {
  test::TempFolder folder;
  auto file = LogFile::open(folder / "kelo.log");
  ASSERT_TRUE(file);
  log::also_write_to([&](std::string_view line) { file->write(line); });
  log::kelo("approvals: here");
  log::worker("[kelo] Your code: ABCD");
  log::also_write_to({});
  log::kelo("not kept");
  EXPECT_EQ(read_file(folder / "kelo.log"),
            "[kelo] approvals: here\n[worker] [kelo] Your code: \u2026\n");
}

}  // namespace
}  // namespace kelo
