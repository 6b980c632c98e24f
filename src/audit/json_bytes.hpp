// Byte classes of JSON text, shared by the audit log's two line readers.
#pragma once

namespace kelo::audit {

inline bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A byte that stands for itself inside a JSON string: printable ASCII but the quotation mark
// and the backslash.
inline bool is_plain_string_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
}

}  // namespace kelo::audit
