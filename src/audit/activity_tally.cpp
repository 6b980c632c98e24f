#include "audit/activity_tally.hpp"

#include <algorithm>
#include <thread>

namespace kelo::audit {

namespace {

// Parts of a long first pass are counted side by side on up to this many cores: the caller's
// thread and the runtime's blocking pool, which has a thread for each other part.
PassLimits pass_limits() {
  PassLimits limits;
  limits.max_parts = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  return limits;
}

}  // namespace

std::optional<TallyCounts> ActivityTally::update(const std::filesystem::path& log,
                                                 const PostToPool& post) {
  std::error_code error;
  const auto length = std::filesystem::file_size(log, error);
  if (error) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (broken_) return std::nullopt;
  try {
    return update_locked(log, length, post);
  } catch (...) {
    // Only running out of memory gets here, possibly halfway through the map.
    broken_ = true;
    return std::nullopt;
  }
}

std::optional<TallyCounts> ActivityTally::update_locked(const std::filesystem::path& log,
                                                        std::uint64_t length,
                                                        const PostToPool& post) {
  std::uint64_t offset = 0;
  TallyCounts counts;
  if (path_ && *path_ == log && offset_ <= length) {
    offset = offset_;
    counts = counts_;
  }
  const auto after = count_log(log, offset, length, counts, post, pass_limits());
  if (!after) return std::nullopt;
  offset = *after;
  path_ = log;
  offset_ = offset;
  counts_ = counts;
  return counts;
}

ActivityTally& process_tally() {
  static ActivityTally tally;
  return tally;
}

}  // namespace kelo::audit
