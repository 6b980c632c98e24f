// Compact JSON text written straight into a string, byte for byte as the JSON library's compact
// form (support/json.hpp) writes the same values: no white space; in strings only the quote, the
// backslash and the control characters escaped (\b \f \n \r \t by name, the others as \u00xx in
// lower-case hex); every other character, non-ASCII and U+2028 included, as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::worker::json_text {

// A JSON string. Text that is not well-formed UTF-8 goes through the library, so its bad bytes
// are replaced exactly as the library's compact form replaces them.
void append_string(std::string& out, std::string_view value);

// A string, or null.
void append_text(std::string& out, const std::optional<std::string>& value);

void append_bool(std::string& out, bool value);

// A boolean, or null.
void append_flag(std::string& out, const std::optional<bool>& value);

void append_number(std::string& out, std::uint64_t value);

// A number, or null.
void append_number(std::string& out, const std::optional<std::uint64_t>& value);

}  // namespace kelo::worker::json_text
