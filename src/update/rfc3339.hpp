// Internet date-times ("2026-12-13T19:33:19Z", "2026-12-13T20:33:19.5+01:00").
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kelo::update {

// Checks that `text` is one RFC 3339 date-time with a real calendar date and an offset; the
// error says what is wrong with it.
std::expected<void, std::string> check_rfc3339_date_time(std::string_view text);

}  // namespace kelo::update
