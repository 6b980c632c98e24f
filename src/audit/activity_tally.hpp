// The last-use tally behind the feed's `total` and `lastByApp`: how many complete lines the log
// holds and, per app, the greatest time it was active. It reads each byte of the log once per
// run of the program, then only what was appended; when the log shrinks it starts again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "audit/tally_pass.hpp"
#include "audit/tally_scan.hpp"

namespace kelo::audit {

class ActivityTally {
 public:
  // Brings the tally up to date with the log at `log` and returns its counts. Nothing when the
  // log's length cannot be read, the log cannot be opened or sought, or an earlier update failed
  // halfway (the tally may then be half written and is not trusted again). A long first pass
  // posts its later parts to the runtime's blocking pool with `post`.
  std::optional<TallyCounts> update(const std::filesystem::path& log, const PostToPool& post);

 private:
  std::optional<TallyCounts> update_locked(const std::filesystem::path& log, std::uint64_t length,
                                           const PostToPool& post);

  std::mutex mutex_;
  bool broken_ = false;
  std::optional<std::filesystem::path> path_;
  std::uint64_t offset_ = 0;
  TallyCounts counts_;
};

// The one tally of this process.
ActivityTally& process_tally();

}  // namespace kelo::audit
