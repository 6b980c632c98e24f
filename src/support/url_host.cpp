/*
 * Turns the host text of an address into its serialized form. A leading "[" selects IPv6, an
 * opaque host is only checked and percent-encoded, and other input is decoded, mapped to ASCII,
 * checked, and read as IPv4 when its last label looks numeric. IP addresses go through a number
 * form and are written back from it, so different spellings of one address end as the same text. A
 * failed step gives an empty optional, which parse_host passes up without trying another kind of
 * host.
 */
#include "support/url_host.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "support/idna.hpp"
#include "support/url_percent_encoding.hpp"
#include "support/utf8.hpp"

namespace kelo::url {

namespace {

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// A "%" is refused here because parse_host has already decoded the escapes, so one still present
// is either a broken escape or the result of a double one.
bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

int hex_digit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

// Numbers past this only need to be known as too large for any part of an address.
constexpr std::uint64_t number_cap = std::uint64_t{1} << 40;

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    // The prefix alone leaves no digits, so the loop below does not run and "0x" reads as 0.
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // A lone "0" is too short to get here and stays decimal. "010" gives 8, while "08" fails below
    // because 8 is not an octal digit.
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_digit(static_cast<unsigned char>(c));
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Clamping on each round keeps the multiplication from overflowing however long the input is.
    // The cap lies above 2^32, the largest limit parse_ipv4 tests, so a clamped number is still
    // refused there.
    if (value > number_cap) value = number_cap;
  }
  return value;
}

// The result has at least one part, even for empty text, so callers may use back() unchecked.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// True when the last label (ignoring one empty label after a final dot) reads as a number, so
// the host must be an IPv4 address.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (const char c : last) digits = digits && c >= '0' && c <= '9';
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // With fewer than four parts, the last one fills all the remaining bytes. "127.1" has two
  // numbers, so the last must be below 2^24, and the sum 1 + (127 << 24) is 127.0.0.1. With four
  // parts the limit is 256.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

using Ipv6 = std::array<std::uint16_t, 8>;

// piece_index is the next slot to fill, and compress is the slot just after a "::", or -1 while
// none was seen. Pieces are first stored from the left, and those after the gap are moved to the
// end once their number is known.
std::optional<Ipv6> parse_ipv6(std::u32string_view input) {
  Ipv6 address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  // Reading past the end gives a value that is no code point, so looking ahead needs no length
  // checks.
  auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
  constexpr char32_t eof = 0xFFFFFFFF;

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    // The "::" uses up one slot itself, so it stands for at least one zero piece.
    compress = ++piece_index;
  }
  while (at(pointer) != eof) {
    if (piece_index == 8) return std::nullopt;
    // The colon after a piece is consumed further down, so a colon here is the second one of a
    // "::". Only one "::" is allowed, since two would leave the gap sizes unclear.
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hex_digit(at(pointer)) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal were the first decimal number of an IPv4 tail, so go
      // back and read them again. The tail fills two pieces, hence the limit of 6 on the index.
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != eof) {
        int piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(pointer))) return std::nullopt;
        while (is_digit(at(pointer))) {
          const int number = static_cast<int>(at(pointer) - '0');
          if (piece == -1) {
            // A number that starts with 0 may have no further digit, so "01" is refused.
            piece = number;
          } else if (piece == 0) {
            return std::nullopt;
          } else {
            piece = piece * 10 + number;
          }
          if (piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two decimal numbers share a piece: 192.168 gives 192 * 256 + 168 = 0xC0A8.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == eof) return std::nullopt;
    } else if (at(pointer) != eof) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // For "1::2", compress is 2 and piece_index is 3, so one swap moves the 2 from slot 2 to slot 7
  // and leaves zeros between.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& address) {
  // The first longest run of two or more zero pieces is written as "::".
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // An earlier piece has already written its own ":", so one more completes the "::"; at the
      // start both are needed.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    unsigned value = address[i];
    do {
      piece.insert(piece.begin(), digits[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// "%" is neither forbidden nor encoded here, so escapes already in the input pass through
// unchanged.
std::optional<std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  for (const char32_t c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
    append_percent_encoded(out, c, EncodeSet::c0_control);
  }
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::u32string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (opaque) return parse_opaque_host(input);

  std::string encoded;
  for (const char32_t c : input) utf8::append(encoded, c);
  // Escapes are decoded before the UTF-8 is read, because several of them together may spell one
  // character.
  const auto domain = utf8::decode_lenient(percent_decode(encoded));
  auto ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return std::nullopt;
  // Checked after decoding, since that can bring in delimiters: "a%2Fb" holds a "/" only once it
  // is decoded.
  for (const char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::nullopt;
    return serialize_ipv4(*address);
  }
  return ascii;
}

}  // namespace kelo::url
