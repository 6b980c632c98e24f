#include "support/json.hpp"

#include "support/json_depth.hpp"
#include "support/json_numbers.hpp"

namespace kelo {

namespace {
// Strings we hold are decoded leniently before they get here, but a value may still carry bytes
// from outside; replace rather than throw so a write never fails halfway.
constexpr auto on_bad_utf8 = Json::error_handler_t::replace;
}  // namespace

std::string compact_line(const Json& value) {
  auto text = compact(value);
  text.push_back('\n');
  return text;
}

std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, on_bad_utf8);
}

std::string compact(const OrderedJson& value) {
  return value.dump(-1, ' ', false, on_bad_utf8);
}

std::string indented(const Json& value) {
  return value.dump(2, ' ', false, on_bad_utf8);
}

namespace {

// Why `text` may not be parsed at all, or nothing when it may.
std::optional<std::string> beyond_limits(std::string_view text) {
  if (text.size() > largest_json_text) {
    return "the text is larger than " + std::to_string(largest_json_text) + " bytes";
  }
  if (nested_deeper_than(text, deepest_json_nesting)) {
    return "the text nests more than " + std::to_string(deepest_json_nesting) + " levels deep";
  }
  return std::nullopt;
}

// The library's words without their tag: "[json.exception.parse_error.101] parse error at …"
// gives "parse error at …".
std::string reason(const Json::exception& error) {
  std::string_view what = error.what();
  if (const auto tag_end = what.find("] "); what.starts_with("[") && tag_end != what.npos) {
    what.remove_prefix(tag_end + 2);
  }
  return std::string(what);
}

// Every failure of the library is a reason: a number no double holds is its out_of_range, not a
// parse error, and nothing it throws may leave these readers.
std::expected<Json, std::string> parse_once(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& error) {
    return std::unexpected(reason(error));
  }
}

std::optional<Json> parse_once_quietly(std::string_view text) {
  try {
    auto value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Json> parse_whole(std::string_view text) {
  if (beyond_limits(text)) return std::nullopt;
  auto value = parse_once_quietly(text);
  if (value) return value;
  if (const auto readable = numbers_beyond_double_as_null(text)) {
    return parse_once_quietly(*readable);
  }
  return std::nullopt;
}

std::expected<Json, std::string> read_json(std::string_view text) {
  if (auto refused = beyond_limits(text)) return std::unexpected(std::move(*refused));
  auto value = parse_once(text);
  if (value) return value;
  if (const auto readable = numbers_beyond_double_as_null(text)) return parse_once(*readable);
  return value;
}

}  // namespace kelo
