/*
 * Trims and splits UTF-8 text into views of the caller's bytes, then tries the pieces as JSON. The
 * trimmed text and the lines are not copies, so they last only as long as the text they came from.
 * first_json_line chains lines, trim and parse_whole and stops at the first success.
 */
#include "support/text.hpp"

#include "support/utf8.hpp"

namespace kelo::text {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(utf8::next_scalar(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Steps back over continuation bytes to the start of the last character: for U+00A0, bytes C2
    // A0, start moves from A0 to C2 and end drops by two.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!is_white_space(utf8::next_scalar(text, probe))) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    auto line = text.substr(0, lf);
    // A CR is dropped only before an LF: "a\r\nb\r" gives "a" and "b\r".
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out;
}

std::optional<Json> first_json_line(std::string_view text) {
  for (const auto line : lines(text)) {
    if (auto value = parse_whole(trim(line))) return value;
  }
  return std::nullopt;
}

std::optional<Json> first_json_line(std::string_view text,
                                    const std::function<bool(const Json&)>& accept) {
  for (const auto line : lines(text)) {
    auto value = parse_whole(trim(line));
    if (value && accept(*value)) return value;
  }
  return std::nullopt;
}

}  // namespace kelo::text
