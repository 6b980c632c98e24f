// The Kelo home: the data folder this program shares with the worker, and the process-id file
// through which a worker left by an earlier run is found.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kelo::worker {

// KELO_HOME as given when set (and valid UTF-8); else $HOME/.kelo; else ".kelo" in the current
// folder. Recomputed on every call.
std::filesystem::path kelo_home();

std::filesystem::path pid_file_path();

// Records the id of a freshly started worker, creating the home (mode 0700) when needed and
// replacing the file whole. Failures are ignored: the file only helps the next run clean up.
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
