// Whole-file reads, and saving a file in steps that each reach the disk before the next, so a
// crash at any moment leaves either the old file or the new one.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::platform {

// The whole content of `file`; nothing when there is no such file. The error is the system's
// text.
std::expected<std::optional<std::string>, std::string> read_whole_file(
    const std::filesystem::path& file);

// Creates or empties `file` (never through a symbolic link), makes it readable and writable by
// this user alone (0600) before anything is written, writes `content` and flushes it to disk. On
// failure nothing is left at `file`. The error is the system's text.
std::expected<void, std::string> write_synced(const std::filesystem::path& file,
                                              std::string_view content);

// Renames `from` over `to`, then flushes their folder so the rename itself is on disk. The error
// is the system's text.
std::expected<void, std::string> rename_synced(const std::filesystem::path& from,
                                               const std::filesystem::path& to);

// A file being written as it comes (a download), readable and writable by this user alone from
// its creation, never opened through a symbolic link; closed when dropped.
class PrivateOutput {
 public:
  struct Handle;  // the system's handle, defined by each platform
  // Creates or empties `file`. The error is the system's text.
  static std::expected<PrivateOutput, std::string> create(const std::filesystem::path& file);
  PrivateOutput(PrivateOutput&& other) noexcept;
  PrivateOutput& operator=(PrivateOutput&& other) noexcept;
  ~PrivateOutput();

  // Appends every byte of `bytes`. The error is the system's text.
  std::expected<void, std::string> write(std::string_view bytes);

 private:
  explicit PrivateOutput(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace kelo::platform
