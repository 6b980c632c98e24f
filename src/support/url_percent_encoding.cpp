/*
 * Decides which characters each part of an address must escape, and converts between characters
 * and "%XX" text. Encoding asks in_encode_set first and then escapes the UTF-8 bytes one by one;
 * decoding yields raw bytes, which need not be valid UTF-8.
 */
#include "support/url_percent_encoding.hpp"

#include "support/utf8.hpp"

namespace kelo::url {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(char32_t c, EncodeSet set) {
  // Past this line only printable ASCII is left, which is why append_percent_encoded can write an
  // unescaped character as one byte.
  if (c < 0x20 || c > 0x7E) return true;
  // Each larger set tests only what it adds and falls through to the smaller one, so the order of
  // the cases matters.
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::special_query:
      if (c == '\'') return true;
      [[fallthrough]];
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::form:
      if (c == '!' || c == '\'' || c == '(' || c == ')' || c == '~') return true;
      [[fallthrough]];
    case EncodeSet::component:
      if ((c >= '$' && c <= '&') || c == '+' || c == ',') return true;
      [[fallthrough]];
    case EncodeSet::userinfo:
      if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
          c == '|') {
        return true;
      }
      [[fallthrough]];
    case EncodeSet::path:
      return in_encode_set(c, EncodeSet::query) || c == '?' || c == '^' || c == '`' || c == '{' ||
             c == '}';
  }
  return true;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string bytes;
  utf8::append(bytes, c);
  // U+00E9 has the bytes C3 A9 and becomes "%C3%A9".
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      // Skips the two digits, and the decoded byte is not looked at again: "%2541" gives "%41",
      // not "A".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace kelo::url
