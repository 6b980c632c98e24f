#include "support/json_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace kelo {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// What may follow the first character of a number; a run of these is one candidate.
bool may_continue_number(char c) {
  return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The largest double is 1.797…e308: a number whose leading digit stands for 10^308 may or may
// not round to it, and only a number whose leading digit stands for more is always beyond it.
constexpr long long largest_double_power = 308;

// Far beyond any power a double reaches, small enough that adding a text's length cannot
// overflow.
constexpr long long exponent_ceiling = 1'000'000'000;

}  // namespace

bool beyond_double(std::string_view token) {
  std::size_t at = 0;
  const auto digits_end = [&](std::size_t from) {
    while (from < token.size() && is_digit(token[from])) ++from;
    return from;
  };
  if (at < token.size() && token[at] == '-') ++at;
  const std::size_t whole_begin = at;
  const std::size_t whole_end = digits_end(whole_begin);
  if (whole_end == whole_begin) return false;
  if (token[whole_begin] == '0' && whole_end - whole_begin > 1) return false;
  at = whole_end;
  std::size_t fraction_begin = at;
  std::size_t fraction_end = at;
  if (at < token.size() && token[at] == '.') {
    fraction_begin = at + 1;
    fraction_end = digits_end(fraction_begin);
    if (fraction_end == fraction_begin) return false;
    at = fraction_end;
  }
  long long exponent = 0;
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
      negative = token[at] == '-';
      ++at;
    }
    const std::size_t exponent_end = digits_end(at);
    if (exponent_end == at) return false;
    for (; at < exponent_end; ++at) {
      exponent = std::min(exponent * 10 + (token[at] - '0'), exponent_ceiling);
    }
    if (negative) exponent = -exponent;
  }
  if (at != token.size()) return false;

  // The power of ten the leading significant digit stands for, before the exponent.
  long long leading_power = 0;
  if (token[whole_begin] != '0') {
    leading_power = static_cast<long long>(whole_end - whole_begin) - 1;
  } else {
    const auto fraction = token.substr(fraction_begin, fraction_end - fraction_begin);
    const auto first = fraction.find_first_not_of('0');
    if (first == std::string_view::npos) return false;  // zero
    leading_power = -static_cast<long long>(first) - 1;
  }
  const long long power = leading_power + exponent;
  if (power != largest_double_power) return power > largest_double_power;
  // Between 10^308 and 10^309 the rounding decides.
  double value = 0;
  const auto read = std::from_chars(token.data(), token.data() + token.size(), value);
  return read.ec == std::errc::result_out_of_range;
}

std::optional<std::string> numbers_beyond_double_as_null(std::string_view text) {
  std::optional<std::string> readable;
  bool in_string = false;
  bool escaped = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      ++at;
    } else if (c == '"') {
      in_string = true;
      ++at;
    } else if (c == '-' || is_digit(c)) {
      std::size_t end = at + 1;
      while (end < text.size() && may_continue_number(text[end])) ++end;
      // The shortest number beyond a double, 1e309, is longer than "null".
      if (beyond_double(text.substr(at, end - at))) {
        if (!readable) readable.emplace(text);
        const auto first = readable->begin() + static_cast<std::ptrdiff_t>(at);
        std::fill(first, readable->begin() + static_cast<std::ptrdiff_t>(end), ' ');
        std::copy_n("null", 4, first);
      }
      at = end;
    } else {
      ++at;
    }
  }
  return readable;
}

}  // namespace kelo
