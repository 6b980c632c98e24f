// The two members of an audit line that say when an app was last active, read straight from the
// line's bytes. The last-use tally reads every line of a log that may be gigabytes long, so this
// reader validates the JSON without building it: it accepts exactly the texts the JSON parser
// accepts as one object, and keeps only `appId` and `at`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::audit {

struct AppUse {
  std::string_view app_id;
  std::string_view at;
};

// Reads lines one after another. The texts it gives view the line when they were written
// without escapes, else buffers of the reader's own; they last until the next read.
class AppUseReader {
 public:
  // Reads `line` as one JSON object (JSON white space may surround it). Nothing when it is not
  // one, or when `appId` or `at` is missing or holds anything but a string. A member given
  // twice counts with its last value, as in the parsed object; null counts as missing.
  // The quick reading (quick_app_use.hpp) decides the lines it can, the full one the rest.
  std::optional<AppUse> read(std::string_view line);

  // The same answer from the full reading alone.
  std::optional<AppUse> read_in_full(std::string_view line);

 private:
  std::string app_id_;
  std::string at_;
  std::string name_;
};

}  // namespace kelo::audit
