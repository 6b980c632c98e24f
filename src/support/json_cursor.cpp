#include "support/json_cursor.hpp"

#include <charconv>
#include <system_error>

namespace kelo::json {

bool within_double_range(std::string_view token) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  (void)end;
  if (error != std::errc::result_out_of_range) return true;
  // Out of range either way: it overflowed when its first significant digit stands at or above
  // the units place once the exponent is applied.
  long long place = 0;  // power of ten of the first significant digit
  bool found = false;
  std::size_t i = token.front() == '-' ? 1 : 0;
  const std::size_t integer_start = i;
  while (i < token.size() && is_digit(token[i])) ++i;
  const auto integer_digits = static_cast<long long>(i - integer_start);
  for (long long k = 0; k < integer_digits && !found; ++k) {
    if (token[integer_start + static_cast<std::size_t>(k)] != '0') {
      found = true;
      place = integer_digits - 1 - k;
    }
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    for (long long j = 1; i < token.size() && is_digit(token[i]); ++i, ++j) {
      if (!found && token[i] != '0') {
        found = true;
        place = -j;
      }
    }
  }
  if (!found) return true;
  long long exponent = 0;
  if (i < token.size()) {
    ++i;  // e or E
    bool negative = false;
    if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
    for (; i < token.size(); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (token[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return place + exponent < 0;
}

std::string_view string_text(std::string_view body, bool escaped, std::string& buffer) {
  if (!escaped) return body;
  buffer.clear();
  // Walked again with its quotation marks, which stand right around its bytes.
  Cursor<Mode::decode> cursor(std::string_view(body.data() - 1, body.size() + 2));
  std::string_view again;
  cursor.string(again, escaped, &buffer);
  return buffer;
}

}  // namespace kelo::json
