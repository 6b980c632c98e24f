// The rules file on disk: read without ever losing what it holds, saved so that a crash at any
// moment leaves either the old rules or the new ones.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace kelo::policy {

// The rules in `file`. No file yet, a file of only white space and JSON that is not an object
// all read as an empty object. A file that exists but cannot be read, is not UTF-8 or is not
// valid JSON is refused with a sentence, so saving a change can never replace it.
std::expected<Json, std::string> read_rules(const std::filesystem::path& file);

// The same reading of `text`, the content of `file` (named in the sentences).
std::expected<Json, std::string> read_rules_text(const std::filesystem::path& file,
                                                 std::string_view text);

// The file's text: two-space indentation, members in byte order, no final line break.
std::expected<std::string, std::string> rules_text(const Json& rules);

// Saves `rules` over `file`, creating its folder when missing: written to a temporary file
// beside it (see below), flushed to disk, renamed over `file`. The saved file is readable and
// writable by this user alone, whatever the old one allowed: the rules name this person's
// folders. On failure the temporary file is removed and the old file stays. The error is the
// sentence for the person.
std::expected<void, std::string> save_rules(const std::filesystem::path& file, const Json& rules);

// The temporary file beside `file`: its extension replaced by "tmp" and this process's id, so
// policy.json of process 4242 is saved through policy.tmp4242.
std::filesystem::path temporary_rules_path(const std::filesystem::path& file);

}  // namespace kelo::policy
