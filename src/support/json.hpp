// JSON as this program writes and reads it.
//
// Typed records keep their members in declared order (OrderedJson); generic values — things we
// pass through or build without a declared shape — keep theirs in byte order of their names
// (Json, backed by a sorted map). Conversions between the two keep the order of the source.
#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kelo {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Compact form ending in one LF: the reply line of the approval endpoint.
std::string compact_line(const Json& value);

// Compact form without a line ending.
std::string compact(const Json& value);
std::string compact(const OrderedJson& value);

// The rules-file form: two-space indentation and no final line break.
std::string indented(const Json& value);

// The most JSON text read as one value: larger texts are refused unread.
inline constexpr std::size_t largest_json_text = std::size_t{16} << 20;  // 16 MiB

// Reads `text` as one JSON value; only white space may surround it. Every JSON from outside
// comes through here (or read_json below): a text larger than `largest_json_text`, or nested
// deeper than `deepest_json_nesting` (json_depth.hpp), is refused before it is parsed, so no
// value we hold is too deep to copy or write out. A number beyond a double reads as null
// (json_numbers.hpp). Nothing the JSON library throws leaves these readers.
std::optional<Json> parse_whole(std::string_view text);

// The same reading, saying why a text is refused: the parser's own words (without the
// library's tag) for text that is not JSON, or which limit it passes.
std::expected<Json, std::string> read_json(std::string_view text);

}  // namespace kelo
