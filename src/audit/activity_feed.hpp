// The activity feed: the newest lines of the worker's audit log as display entries, with the
// last-use tally's counts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "audit/activity_tally.hpp"
#include "support/json.hpp"

namespace kelo::audit {

// How much of the log's end the entries come from, and how many are sent.
inline constexpr std::size_t feed_tail_bytes = 524'288;
inline constexpr std::size_t feed_max_entries = 200;

// The entries from the last 512 KiB of the log at `log`, newest first, at most 200, as a JSON
// array. Nothing when the log is missing or cannot be opened, sought or read.
std::optional<OrderedJson> read_activity_entries(const std::filesystem::path& log);

// The whole reply: {"entries", "total", "lastByApp"}. Never fails: a log that cannot be read
// gives an empty feed, a tally that cannot be brought up to date counts the entries. The tally
// posts the parts of a long pass with `post`.
OrderedJson activity_reply(const std::filesystem::path& log, ActivityTally& tally,
                           const PostToPool& post);

}  // namespace kelo::audit
