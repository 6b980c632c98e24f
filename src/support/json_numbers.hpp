// Numbers no double holds. JSON sets no limit on a number's size, but our reader keeps every
// number that is not an integer as a double and refuses the whole text over one it cannot hold
// (1E400, or an integer of 400 digits). Outside text with such a number is read with the number
// as null instead: unknown where the program reads it, and the rest of the text intact.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo {

// True when `token` is exactly one JSON number whose magnitude is beyond the largest double.
// Numbers too small for a double (1E-400) read as zero and are not beyond it.
bool beyond_double(std::string_view token);

// `text` with every number outside its strings that is beyond a double replaced by `null`,
// padded with spaces to the number's length so positions in the text stay where they were; or
// nothing when `text` holds no such number.
std::optional<std::string> numbers_beyond_double_as_null(std::string_view text);

}  // namespace kelo
