// Putting a new tree in place of an old one so that, whatever moment the machine stops at, each
// path names either the old content or the new, whole.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::platform {

// Swaps the two paths in one step (both must exist, on the same file system). The error is
// the system's text.
std::expected<void, std::string> exchange_paths(const std::filesystem::path& first,
                                                const std::filesystem::path& second);

// Renames `from` over `to` in one step. The error is the system's text.
std::expected<void, std::string> rename_over(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

// Writes everything cached for the file system holding `path` to disk, so files written
// before a rename are whole on disk before the rename is. The error is the system's text.
std::expected<void, std::string> flush_file_system(const std::filesystem::path& path);

// True when this process may add, rename and remove entries of `folder`, asked as the files
// would be written (with the effective ids).
bool may_change_folder(const std::filesystem::path& folder);

// Writes the folder's own entries (names added, renamed or removed) to disk.
void flush_folder(const std::filesystem::path& folder);

}  // namespace kelo::platform
