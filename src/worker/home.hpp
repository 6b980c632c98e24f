// The Kelo home: the data folder this program shares with the worker, and the process-id file
// through which a worker left by an earlier run is found.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::worker {

// KELO_HOME as given when set (and valid UTF-8); else $HOME/.kelo; else ".kelo" in the current
// folder. Recomputed on every call.
std::filesystem::path kelo_home();

std::filesystem::path pid_file_path();

// Done at every start: an existing home this user owns is closed to everyone else (0700),
// whatever made it and however it was left, since it holds the worker's credentials. A home
// that does not exist yet is left for the first process-id write to create. The error is the
// sentence that stops the start: the home belongs to another user, who could read or replace
// what Kelo keeps there.
std::expected<void, std::string> make_home_private();

// Records the id of a freshly started worker, creating the home (mode 0700) when needed, closing
// it when it is this user's (the worker may have made it open during the first status check),
// and replacing the file whole (0600). Failures are ignored: the file only helps the next run
// clean up.
void write_pid_file(std::uint32_t pid);

// What the process-id file holds: `readable` is false when it could not be read; `pid` is the
// trimmed text read as an unsigned 32-bit decimal number, nothing when it is anything else.
// `written` is when the file was last written, when that can be told.
struct PidFileContent {
  std::optional<std::uint32_t> pid;
  bool readable = false;
  std::optional<std::chrono::system_clock::time_point> written;
};
PidFileContent read_pid_file();

// Reads a process id the way the process-id file holds it.
std::optional<std::uint32_t> parse_pid(std::string_view text);

void delete_pid_file();

}  // namespace kelo::worker
