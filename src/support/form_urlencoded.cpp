/*
 * Splits a query string on its raw separators first and decodes each part afterwards, so an
 * escaped %26 or %3D stays inside its name or value.
 */
#include "support/form_urlencoded.hpp"

#include "support/url_percent_encoding.hpp"
#include "support/utf8.hpp"

namespace kelo::url {

namespace {

std::string decode_part(std::string_view part) {
  std::string spaced(part);
  for (char& c : spaced) {
    // Done before percent-decoding, so "a%2Bb+c" gives "a+b c"; the other order would turn the
    // escaped plus into a space too.
    if (c == '+') c = ' ';
  }
  return utf8::decode_lenient(percent_decode(spaced));
}

}  // namespace

std::vector<FormField> parse_form_urlencoded(std::string_view input) {
  std::vector<FormField> fields;
  while (!input.empty()) {
    const auto amp = input.find('&');
    const auto piece = input.substr(0, amp);
    input = amp == std::string_view::npos ? std::string_view() : input.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    const auto name = piece.substr(0, eq);
    const auto value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    fields.emplace_back(decode_part(name), decode_part(value));
  }
  return fields;
}

const std::string* first_value(const std::vector<FormField>& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    // Points into the caller's vector, so it holds only while that vector is unchanged.
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace kelo::url
