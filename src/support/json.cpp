#include "support/json.hpp"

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

std::optional<Json> parse_whole(std::string_view text) {
  auto value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace kelo
