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
  std::string app_id;
  std::string at;
};

// Reads `line` as one JSON object (JSON white space may surround it). Nothing when it is not
// one, when `appId` or `at` holds anything but a string or null, or when either is missing.
// A member given twice counts with its last value.
std::optional<AppUse> read_app_use(std::string_view line);

}  // namespace kelo::audit
