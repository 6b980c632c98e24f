#include "support/json.hpp"

#include "support/json_depth.hpp"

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

}  // namespace

std::optional<Json> parse_whole(std::string_view text) {
  if (beyond_limits(text)) return std::nullopt;
  auto value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::expected<Json, std::string> read_json(std::string_view text) {
  if (auto refused = beyond_limits(text)) return std::unexpected(std::move(*refused));
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& error) {
    // "[json.exception.parse_error.101] parse error at …": keep what follows the tag.
    std::string_view what = error.what();
    if (const auto tag_end = what.find("] "); what.starts_with("[") && tag_end != what.npos) {
      what.remove_prefix(tag_end + 2);
    }
    return std::unexpected(std::string(what));
  }
}

}  // namespace kelo
