/*
 * Checks a date-time by fixed positions: the date takes characters 0 to 9, the "T" is at 10 and
 * the time runs from 11 to 18. After that an index moves over the optional fraction and the offset
 * and must end exactly at the end of the text. The helpers check bounds themselves, so short text
 * fails a check and is never read past its end.
 */
#include "update/rfc3339.hpp"

namespace kelo::update {

namespace {

// Reads `count` digits at `at` as a number; nothing when they are not all digits.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // No valid number is negative, so -1 can mark a failure. Callers ask for at most 4 digits, which
  // cannot overflow an int.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is_leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must already be 1 to 12, as it indexes the table; the caller tests the month before the
// day for this reason.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

bool separator_at(std::string_view text, std::size_t at, char c) {
  return at < text.size() && text[at] == c;
}

}  // namespace

std::expected<void, std::string> check_rfc3339_date_time(std::string_view text) {
  const auto fail = [](std::string reason) -> std::expected<void, std::string> {
    return std::unexpected(std::move(reason));
  };
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  if (year < 0 || month < 0 || day < 0 || !separator_at(text, 4, '-') ||
      !separator_at(text, 7, '-')) {
    return fail("expected a date as YYYY-MM-DD");
  }
  if (month < 1 || month > 12) return fail("the month is out of range");
  if (day < 1 || day > days_in_month(year, month)) return fail("the day is out of range");
  if (!(separator_at(text, 10, 'T') || separator_at(text, 10, 't'))) {
    return fail("expected \"T\" between the date and the time");
  }
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  if (hour < 0 || minute < 0 || second < 0 || !separator_at(text, 13, ':') ||
      !separator_at(text, 16, ':')) {
    return fail("expected a time as hh:mm:ss");
  }
  if (hour > 23) return fail("the hour is out of range");
  if (minute > 59) return fail("the minute is out of range");
  // 60 is let through for a leap second and judged at the end, once the offset is known.
  if (second > 60) return fail("the second is out of range");
  // The checks above have established all 19 characters of "YYYY-MM-DDThh:mm:ss". A fraction may
  // have any number of digits, and its value is not used.
  std::size_t at = 19;
  if (separator_at(text, at, '.')) {
    ++at;
    const auto start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return fail("expected digits after the decimal point");
  }
  int offset_minutes = 0;
  if (separator_at(text, at, 'Z') || separator_at(text, at, 'z')) {
    ++at;
  } else if (separator_at(text, at, '+') || separator_at(text, at, '-')) {
    const int sign = text[at] == '-' ? -1 : 1;
    const int offset_hour = digits(text, at + 1, 2);
    const int offset_minute = digits(text, at + 4, 2);
    if (offset_hour < 0 || offset_minute < 0 || !separator_at(text, at + 3, ':')) {
      return fail("expected an offset as +hh:mm or -hh:mm");
    }
    if (offset_hour > 23 || offset_minute > 59) return fail("the offset is out of range");
    offset_minutes = sign * (offset_hour * 60 + offset_minute);
    // Steps over the sign, two digits, the colon and two digits.
    at += 6;
  } else {
    return fail("expected an offset (\"Z\", +hh:mm or -hh:mm) after the time");
  }
  if (at != text.size()) return fail("unexpected text after the offset");
  // Subtracting the offset gives UTC, and the double modulo brings a negative result back into the
  // day. 00:59:60+01:00 gives 59 - 60 = -1, which becomes 1439, or 23:59, and passes; 12:00:60Z
  // gives 720 and is refused.
  if (second == 60) {
    // A leap second is only ever the last second of a UTC day.
    const int utc_minutes = ((hour * 60 + minute - offset_minutes) % 1440 + 1440) % 1440;
    if (utc_minutes != 23 * 60 + 59) return fail("the second is out of range");
  }
  return {};
}

}  // namespace kelo::update
