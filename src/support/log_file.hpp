// The log file of a program without a console: every diagnostic line, appended to one file that
// is kept small (at about `limit` bytes it becomes the one old file, "<name>.1", and a new one
// starts). The file never holds a secret: what a line carries that could let someone act as
// this computer (a pairing code, the query and fragment of a web address, where sign-in and
// pairing links carry their codes) is left out, marked "…".
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kelo {

// `line` as the log file keeps it.
std::string without_secrets(std::string_view line);

class LogFile {
 public:
  static constexpr std::uintmax_t default_limit = 1024 * 1024;

  // Appends to `path` (its folder must exist). The error is a sentence.
  static std::expected<LogFile, std::string> open(std::filesystem::path path,
                                                  std::uintmax_t limit = default_limit);

  // Writes one line (a line break is added), first turning the file over when it would grow
  // past the limit. Failures are dropped: the log has nowhere to report them.
  void write(std::string_view line);

 private:
  LogFile(std::filesystem::path path, std::uintmax_t limit, std::uintmax_t size);
  void turn_over();

  std::filesystem::path path_;
  std::uintmax_t limit_;
  std::uintmax_t size_;
  std::ofstream out_;
};

}  // namespace kelo
