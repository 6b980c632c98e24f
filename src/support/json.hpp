// JSON as this program writes and reads it.
//
// Typed records keep their members in declared order (OrderedJson); generic values — things we
// pass through or build without a declared shape — keep theirs in byte order of their names
// (Json, backed by a sorted map). Conversions between the two keep the order of the source.
#pragma once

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

// Reads `text` as one JSON value; only white space may surround it.
std::optional<Json> parse_whole(std::string_view text);

}  // namespace kelo
