/*
 * Appends JSON values to the end of a caller's string without building a document first. Strings
 * are copied in runs between the bytes that need an escape, and the JSON library is called only
 * for text that turns out not to be UTF-8. The optional forms write null for an absent value and
 * otherwise hand over to the plain form. Commas, colons and brackets are left to the caller.
 */
#include "worker/compact_json_writer.hpp"

#include <charconv>

#include "support/json.hpp"
#include "support/utf8.hpp"

namespace kelo::worker::json_text {

namespace {

// The escape for a byte that may not stand as it is in a JSON string; empty for any other byte.
std::string_view escape_for(unsigned char byte, char (&scratch)[6]) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (byte >= 0x20) return {};
  constexpr char hex[] = "0123456789abcdef";
  scratch[0] = '\\';
  scratch[1] = 'u';
  scratch[2] = '0';
  scratch[3] = '0';
  scratch[4] = hex[byte >> 4];
  scratch[5] = hex[byte & 0xF];
  return {scratch, 6};
}

}  // namespace

void append_string(std::string& out, std::string_view value) {
  const auto start = out.size();
  out.push_back('"');
  std::size_t run = 0;
  bool ascii = true;
  char scratch[6];
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte >= 0x80) ascii = false;
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    // For a"b the quote at index 1 flushes the run "a", appends its escape and sets the run to 2;
    // the tail "b" is appended after the loop.
    out.append(value.substr(run, i - run));
    out.append(escape_for(byte, scratch));
    run = i + 1;
  }
  // Pure ASCII is valid UTF-8 by definition, so the second pass over the text is made only when a
  // high byte was seen.
  if (!ascii && !utf8::is_valid(value)) {
    // Bytes from outside that were never decoded: the library replaces them its own way.
    out.resize(start);
    out += compact(OrderedJson(std::string(value)));
    return;
  }
  out.append(value.substr(run));
  out.push_back('"');
}

void append_text(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    append_string(out, *value);
  } else {
    out.append(std::string_view("null"));
  }
}

void append_bool(std::string& out, bool value) {
  out.append(value ? std::string_view("true") : std::string_view("false"));
}

void append_flag(std::string& out, const std::optional<bool>& value) {
  if (value) {
    append_bool(out, *value);
  } else {
    out.append(std::string_view("null"));
  }
}

void append_number(std::string& out, std::uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so the conversion cannot run
  // out of room and its error code needs no check.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void append_number(std::string& out, const std::optional<std::uint64_t>& value) {
  if (value) {
    append_number(out, *value);
  } else {
    out.append(std::string_view("null"));
  }
}

}  // namespace kelo::worker::json_text
