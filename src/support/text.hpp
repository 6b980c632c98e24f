// Reading text leniently: Unicode white space, lines, and the first line that reads as JSON.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace kelo::text {

// True for the characters of Unicode's White_Space property.
bool is_white_space(char32_t c);

// `text` without leading and trailing Unicode white space. `text` must be well-formed UTF-8.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The lines of `text`: split at LF, a CR before the LF dropped; a final line without LF counts,
// an empty text has no lines.
std::vector<std::string_view> lines(std::string_view text);

// Goes through the lines of `text` in order, each trimmed, and returns the first that reads
// wholly as JSON. With `accept`, a JSON line that `accept` refuses is skipped too.
std::optional<Json> first_json_line(std::string_view text);
std::optional<Json> first_json_line(std::string_view text,
                                    const std::function<bool(const Json&)>& accept);

}  // namespace kelo::text
