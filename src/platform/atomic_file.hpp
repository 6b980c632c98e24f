// Replacing a file so a reader sees either the old content or the new, never a half.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelo::platform {

// Writes `content` to a temporary file beside `target`, flushes it to disk, renames it over
// `target` and flushes the folder. The file is readable and writable by this user alone (0600),
// whatever the mode of the one it replaces, from the moment it exists. The error is the system's
// text.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view content);

}  // namespace kelo::platform
