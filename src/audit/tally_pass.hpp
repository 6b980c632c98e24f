// One pass of the last-use tally over the bytes of the log that it has not counted yet. A long
// stretch is split into parts counted side by side, each on its own reading of the file; each
// line is counted by the part in which it starts, and the parts are joined in order, so the
// result is the one a single reading from start to end gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "audit/tally_scan.hpp"

namespace kelo::audit {

// Hands a task to the runtime's pool for blocking work, to run there some time later.
using PostToPool = std::function<void(std::function<void()> task)>;

struct PassLimits {
  std::size_t chunk_bytes = 262'144;           // read no more than this at once
  std::uint64_t min_part_bytes = 16ull << 20;  // no part shorter than this
  unsigned max_parts = 4;                      // the tally passes the processor cores, at most 4
};

// Counts the complete lines of the log at `log` from byte `offset` up to byte `length` into
// `counts`, and gives the offset just after the last line counted. Nothing when the file
// cannot be opened or sought. A read error or a read of 0 bytes ends the pass early.
// The first part is counted by the caller and the others are posted to the pool; once done with
// its own, the caller counts any of them no thread of the pool has started, so a busy pool (the
// caller may hold one of its threads) never stalls the pass.
std::optional<std::uint64_t> count_log(const std::filesystem::path& log, std::uint64_t offset,
                                       std::uint64_t length, TallyCounts& counts,
                                       const PostToPool& post, const PassLimits& limits = {});

}  // namespace kelo::audit
