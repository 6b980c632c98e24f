#include <gtest/gtest.h>

#include <algorithm>
#include <asio/post.hpp>
#include <cstring>
#include <functional>
#include <vector>

#include "app_use_reference.hpp"
#include "audit/tally_pass.hpp"
#include "audit/tally_scan.hpp"
#include "common/temp_folder.hpp"
#include "support/runtime.hpp"

namespace kelo::audit {
namespace {

// A log whose lines put the key name, LFs and the ends of values at every place of the scan's
// 64-byte blocks and across pieces: realistic lines of many lengths, lines that only look like
// they name an app, blank lines, a line longer than several reads, and an unterminated end.
std::string awkward_log() {
  std::string log;
  for (int i = 0; i < 400; ++i) {
    const std::string pad(static_cast<std::size_t>(i % 97), 'p');
    const std::string app = "app-" + std::to_string(i % 13);
    const std::string at = "2025-01-" + std::to_string(10 + i % 17) + "T" + pad.substr(0, i % 5);
    switch (i % 8) {
      case 0:
        log += R"({"at":")" + at + R"(","appId":")" + app + R"(","tool":"Read","pad":")" + pad +
               "\"}\n";
        break;
      case 1:
        log += pad + R"("appId")" + "\n";  // names the key but is no JSON
        break;
      case 2:
        log += R"({"appId":")" + app + R"(","at":")" + at + R"(","appId":7})" + "\n";
        break;
      case 3:
        log += "\n\r\n";
        break;
      case 4:
        log += R"({"runId":"r)" + pad + R"(","at":")" + at + R"(","input":{"appId":"x"}})" + "\n";
        break;
      case 5:
        log += R"({"app\u0049d":")" + app + R"(","at":")" + at + R"(","appId":")" + app + "\"}\r\n";
        break;
      case 6:
        log += R"({"appId":")" + app + R"(","at":")" + at + R"(","task":")" + pad +
               "\\n\xE2\x80\x94\"}\n";
        break;
      default:
        log += "{\"appId\":\"" + app + "\",\"at\":\"" + at + "\xFF\"}\n";
    }
    if (i == 200) {
      log += R"({"appId":"long","at":"z","task":")" + std::string(200'000, 'L') + "\"}\n";
    }
  }
  log += R"({"appId":"late","at":"zz"})";  // no LF yet
  return log;
}

void expect_counts(const TallyCounts& counts, const test::ReferenceTally& reference,
                   const std::string& label) {
  EXPECT_EQ(counts.total, reference.total) << label;
  EXPECT_EQ(counts.last_by_app, reference.last_by_app) << label;
}

TEST(TallyScan, CountsTheSameInPiecesOfAnySize) {
  const auto log = awkward_log();
  const auto reference = test::reference_tally(log);
  ASSERT_GT(reference.last_by_app.size(), 10u);
  ASSERT_FALSE(reference.last_by_app.contains("late"));
  for (const std::size_t piece : {1, 2, 3, 7, 63, 64, 65, 1000, 65'536, 1'000'000}) {
    TallyCounts counts;
    TallyScan scan(counts);
    for (std::size_t at = 0; at < log.size(); at += piece) {
      const auto size = std::min(piece, log.size() - at);
      const auto room = scan.room(size);
      std::memcpy(room.data(), log.data() + at, size);
      scan.take(size);
    }
    expect_counts(counts, reference, "pieces of " + std::to_string(piece));
    EXPECT_EQ(scan.consumed(), reference.consumed) << piece;
  }
}

// 60 lines of one length: most numbers of parts split it right after an LF.
std::string even_log() {
  std::string log;
  for (int i = 0; i < 60; ++i) {
    log += R"({"appId":")" + std::string(1, static_cast<char>('a' + i % 3)) + R"(","at":")" +
           std::to_string(10 + (i * 37) % 90) + "\"}\n";
  }
  return log;
}

// The runtime's blocking pool of two threads.
struct Pool {
  kelo::Runtime runtime;
  PostToPool post = [this](std::function<void()> task) { runtime.post_blocking(std::move(task)); };
};

TEST(TallyPass, PartsCountedSideBySideJoinToTheSingleReading) {
  Pool pool;
  kelo::test::TempFolder folder;
  const auto path = folder / "audit.log";
  // Part borders fall inside lines, on LFs and right after them, and inside the long line.
  for (const auto& log : {awkward_log(), even_log()}) {
    kelo::test::write_file(path, log);
    const auto later_start = test::reference_tally(log.substr(0, log.size() / 3)).consumed;
    for (const std::uint64_t offset : {std::uint64_t{0}, later_start}) {
      const auto reference = test::reference_tally(std::string_view(log).substr(offset));
      for (unsigned parts = 1; parts <= 12; ++parts) {
        for (const std::size_t chunk : {std::size_t{1000}, std::size_t{65'536}}) {
          const PassLimits limits{chunk, 1, parts};
          TallyCounts counts;
          const auto after = count_log(path, offset, log.size(), counts, pool.post, limits);
          const auto label = std::to_string(parts) + " parts from " + std::to_string(offset) +
                             " of " + std::to_string(log.size()) + ", chunks of " +
                             std::to_string(chunk);
          ASSERT_TRUE(after) << label;
          EXPECT_EQ(*after, offset + reference.consumed) << label;
          expect_counts(counts, reference, label);
        }
      }
    }
  }
}

TEST(TallyPass, TwoPartsGiveTheSingleReadingWhereverTheySplit) {
  // The log's length moves the border between two parts (and three) across every byte of it:
  // on an LF, right after one, inside a short line and inside one longer than a read, inside
  // the quoted key and the values the reader keeps.
  Pool pool;
  kelo::test::TempFolder folder;
  const auto path = folder / "audit.log";
  std::string log;
  for (int i = 0; i < 12; ++i) {
    log += R"({"at":"2025-01-1)" + std::to_string(i % 10) + R"(","appId":"app-)" +
           std::to_string(i % 4) + R"(","tool":"Read"})" + "\n";
    if (i % 3 == 0) log += "{\"runId\":\"r\"}\n\n";
    if (i == 7) log += R"({"appId":"long","at":"z","task":")" + std::string(2'500, 'L') + "\"}\n";
  }
  kelo::test::write_file(path, log);
  const auto single = [&](std::uint64_t length) {
    TallyCounts counts;
    const auto after = count_log(path, 0, length, counts, pool.post, PassLimits{1000, 1, 1});
    return std::make_pair(after, counts);
  };
  for (std::uint64_t length = 0; length <= log.size(); ++length) {
    const auto [single_after, single_counts] = single(length);
    const auto reference = test::reference_tally(std::string_view(log).substr(0, length));
    ASSERT_EQ(single_after, reference.consumed) << length;
    for (const unsigned parts : {2u, 3u}) {
      TallyCounts counts;
      const auto after = count_log(path, 0, length, counts, pool.post, PassLimits{1000, 1, parts});
      const auto label = std::to_string(parts) + " parts of " + std::to_string(length) + " bytes";
      ASSERT_EQ(after, single_after) << label;
      ASSERT_EQ(counts.total, single_counts.total) << label;
      ASSERT_EQ(counts.last_by_app, single_counts.last_by_app) << label;
    }
  }
}

TEST(TallyPass, AddsToTheCountsSoFarAndStopsAtTheGivenLength) {
  Pool pool;
  kelo::test::TempFolder folder;
  const auto path = folder / "audit.log";
  kelo::test::write_file(path,
                         "{\"appId\":\"a\",\"at\":\"2\"}\n{\"appId\":\"b\",\"at\":\"1\"}\n"
                         "{\"appId\":\"a\",\"at\":\"3\"}\n");
  TallyCounts counts;
  counts.total = 10;
  counts.last_by_app = {{"a", "5"}, {"c", "0"}};
  const PassLimits two_parts{65'536, 1, 2};
  // The length taken before reading ends the pass, even when the file has more.
  const auto after = count_log(path, 0, 40, counts, pool.post, two_parts);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, 23u);
  EXPECT_EQ(counts.total, 11u);
  const std::map<std::string, std::string, std::less<>> expected = {{"a", "5"}, {"c", "0"}};
  EXPECT_EQ(counts.last_by_app, expected);

  EXPECT_FALSE(count_log(folder / "missing.log", 0, 10, counts, pool.post, two_parts));
}

TEST(TallyPass, PartsThePoolHasNotStartedAreCountedByTheCaller) {
  // A pool with every thread busy (the caller may be one of them): its tasks run only after the
  // pass, which must not wait for them.
  kelo::test::TempFolder folder;
  const auto path = folder / "audit.log";
  const auto log = awkward_log();
  kelo::test::write_file(path, log);
  const auto reference = test::reference_tally(log);
  std::vector<std::function<void()>> held;
  const PostToPool busy_pool = [&held](std::function<void()> task) {
    held.push_back(std::move(task));
  };
  TallyCounts counts;
  const auto after = count_log(path, 0, log.size(), counts, busy_pool, PassLimits{1000, 1, 4});
  ASSERT_EQ(held.size(), 3u);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, reference.consumed);
  expect_counts(counts, reference, "four parts, none started by the pool");
  // The pool gets to them at last, after the pass has gone: they find their parts counted.
  for (auto& task : held) task();
}

}  // namespace
}  // namespace kelo::audit
