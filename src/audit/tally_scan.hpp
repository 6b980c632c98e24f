// The counting behind the last-use tally: the complete lines of the audit log as its bytes
// arrive, in pieces of any size. Every line counts; a line holding the key name "appId" in
// quotation marks is read for its app and time. Bytes after the last LF wait for their line to
// be completed by a later piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/app_use.hpp"

namespace kelo::audit {

struct TallyCounts {
  std::uint64_t total = 0;
  std::map<std::string, std::string, std::less<>> last_by_app;
};

class TallyScan {
 public:
  explicit TallyScan(TallyCounts& counts) : counts_(counts) {}

  // Room for the next `size` bytes of the log. Write into it, then call `take` with how many
  // were written.
  std::span<char> room(std::size_t size);

  // Counts the lines completed by the `size` bytes just written into the room.
  void take(std::size_t size);

  // Bytes of the complete lines counted so far.
  std::uint64_t consumed() const { return consumed_; }

 private:
  void count_lines(std::string_view lines);
  void count_app_use(std::string_view line);

  // Recently seen apps by a hash of their id, so most lines skip the search of the map.
  struct RecentApp {
    std::string_view app_id;  // a key of counts_.last_by_app, whose nodes never move
    std::string* last = nullptr;
  };

  TallyCounts& counts_;
  std::array<RecentApp, 16> recent_{};
  // The bytes of a line whose LF has not arrived yet, then the room, then space that lets the
  // scan load whole blocks past the end.
  std::vector<char> buffer_;
  std::size_t waiting_ = 0;
  std::uint64_t consumed_ = 0;
  AppUseReader reader_;
};

}  // namespace kelo::audit
