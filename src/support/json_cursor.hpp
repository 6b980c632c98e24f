// A cursor over one JSON text that checks the text as it passes over it, without building a
// value: for readers that want a member or two out of very many lines (the audit log's last-use
// tally). Every step moves the cursor past what it accepted and answers false at the first byte
// it does not take; the cursor is then left somewhere inside the text.
//
// It runs in one of two modes:
// - Mode::decode takes exactly what the JSON parser takes: every escape (surrogates in pairs),
//   numbers within a double's range, nesting of any depth. It can decode the strings it passes.
// - Mode::decline takes only the forms it checks cheaply and answers false for the rest too: a
//   surrogate escape, a number with an exponent or with more than 300 digits before its point,
//   nesting past 64 levels. What it refuses may still be JSON: a reader in this mode leaves such
//   a text to one in the decoding mode, which decides it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/byte_masks.hpp"
#include "support/utf8.hpp"

namespace kelo::json {

inline bool is_space(char c) {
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

// The value of a hexadecimal digit; -1 for any other byte.
inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// False when the number `token` (JSON grammar, already checked) overflows a double; one too
// small for a double reads as zero and passes, as in the parser.
bool within_double_range(std::string_view token);

// The text of a string a cursor passed, from its bytes between the quotation marks: `body`
// itself when it held no escapes, else its decoded text, written into `buffer`.
std::string_view string_text(std::string_view body, bool escaped, std::string& buffer);

enum class Mode { decode, decline };

template <Mode mode>
class Cursor {
 public:
  explicit Cursor(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  void skip_space() {
    while (at_ != end_ && is_space(*at_)) ++at_;
  }
  bool at_end() const { return at_ == end_; }
  bool next_is(char c) const { return at_ != end_ && *at_ == c; }
  bool take(char c) {
    if (!next_is(c)) return false;
    ++at_;
    return true;
  }

  // `word` exactly (true, false, null).
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::memcmp(at_, word.data(), word.size()) != 0) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  // A string. `body` views its bytes between the quotation marks and `escaped` says whether it
  // held escapes; with `out`, its decoded text is appended there.
  bool string(std::string_view& body, bool& escaped, std::string* out = nullptr) {
    if (!take('"')) return false;
    const char* begin = at_;
    const char* run = at_;  // the start of the bytes not yet appended to `out`
    escaped = false;
    for (;;) {
      pass_plain();
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        if (out) out->append(run, static_cast<std::size_t>(at_ - run));
        body = std::string_view(begin, static_cast<std::size_t>(at_ - begin));
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (out) out->append(run, static_cast<std::size_t>(at_ - run));
        escaped = true;
        if (!escape(out)) return false;
        run = at_;
      } else if (c < 0x20) {
        return false;
      } else {
        // The lead byte of a multi-byte sequence: the parser takes only well-formed ones.
        const int length =
            utf8::sequence_at(std::string_view(at_, static_cast<std::size_t>(end_ - at_)), 0);
        if (length < 2) return false;
        at_ += length;
      }
    }
  }

  // A member's name and the colon after it, with the white space around them.
  bool member_name(std::string_view& name, bool& escaped) {
    skip_space();
    if (!string(name, escaped)) return false;
    skip_space();
    return take(':');
  }

  // A number by the JSON grammar.
  bool number() {
    const char* start = at_;
    take('-');
    const char* integer = at_;
    if (take('0')) {
    } else if (at_ != end_ && *at_ >= '1' && *at_ <= '9') {
      pass_digits();
    } else {
      return false;
    }
    const auto integer_digits = at_ - integer;
    bool plain = true;
    if (take('.')) {
      plain = false;
      if (!pass_digits()) return false;
    }
    if (next_is('e') || next_is('E')) {
      if constexpr (mode == Mode::decline) return false;
      plain = false;
      ++at_;
      if (!take('+')) take('-');
      if (!pass_digits()) return false;
    }
    // Up to 300 digits before the point are far inside a double's range.
    if constexpr (mode == Mode::decline) return integer_digits <= 300;
    const std::string_view token(start, static_cast<std::size_t>(at_ - start));
    if (plain && token.size() <= 300) return true;
    return within_double_range(token);
  }

  // Any value, checked and passed over. Containers are tracked in the bits of one word, and in
  // the decoding mode past 64 levels on a stack of their own, so depth costs no recursion.
  bool skip_value() {
    std::uint64_t objects = 0;  // bit 0: the innermost container is an object
    std::size_t depth = 0;
    Deeper deeper;  // the object bits of the levels past 64
    for (;;) {
      skip_space();
      if (at_ == end_) return false;
      bool complete = true;  // a whole value was just read
      switch (*at_) {
        case '{':
        case '[': {
          const bool object = *at_ == '{';
          ++at_;
          skip_space();
          if (take(object ? '}' : ']')) break;
          if (depth >= 64) {
            if constexpr (mode == Mode::decline) {
              return false;
            } else {
              deeper.push_back(static_cast<char>(objects >> 63));
            }
          }
          objects = (objects << 1) | std::uint64_t{object};
          ++depth;
          if (object && !pass_member_name()) return false;
          complete = false;
          break;
        }
        case '"': {
          std::string_view body;
          bool escaped;
          if (!string(body, escaped)) return false;
          break;
        }
        case 't':
          if (!literal("true")) return false;
          break;
        case 'f':
          if (!literal("false")) return false;
          break;
        case 'n':
          if (!literal("null")) return false;
          break;
        default:
          if (!number()) return false;
      }
      if (complete && !close_after_value(objects, depth, deeper)) return false;
      if (complete && depth == 0) return true;
    }
  }

 private:
  struct Nothing {};
  using Deeper = std::conditional_t<mode == Mode::decode, std::string, Nothing>;

  // After a value inside containers: closes those that end here, then passes the comma and, in
  // an object, the next member's name. False when neither a comma nor a closing bracket follows.
  bool close_after_value(std::uint64_t& objects, std::size_t& depth, Deeper& deeper) {
    while (depth > 0) {
      skip_space();
      const bool object = (objects & 1) != 0;
      if (take(',')) return !object || pass_member_name();
      if (!take(object ? '}' : ']')) return false;
      objects >>= 1;
      --depth;
      if constexpr (mode == Mode::decode) {
        if (depth >= 64) {
          objects |= std::uint64_t(deeper.back()) << 63;
          deeper.pop_back();
        }
      }
    }
    return true;
  }

  bool pass_member_name() {
    std::string_view name;
    bool escaped;
    return member_name(name, escaped);
  }

  // Moves past plain string text: up to the first byte that is not is_plain_string_byte.
  void pass_plain() {
    while (end_ - at_ >= mask_width) {
      if (const auto stops = string_stop_mask(at_)) {
        at_ += std::countr_zero(stops);
        return;
      }
      at_ += mask_width;
    }
    while (at_ != end_ && is_plain_string_byte(*at_)) ++at_;
  }

  bool pass_digits() {
    const char* start = at_;
    while (at_ != end_ && is_digit(*at_)) ++at_;
    return at_ != start;
  }

  // An escape, from its backslash; its text is appended to `out` when given.
  bool escape(std::string* out) {
    ++at_;  // the backslash
    if (at_ == end_) return false;
    char plain = 0;
    switch (*at_++) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        return unicode_escape(out);
      default:
        return false;
    }
    if (out) out->push_back(plain);
    return true;
  }

  // The four hex digits after "\u", and for a high surrogate the "\u" of its low one.
  bool unicode_escape(std::string* out) {
    const int unit = code_unit();
    if (unit < 0) return false;
    auto scalar = static_cast<char32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      if constexpr (mode == Mode::decline) return false;
      if (unit >= 0xDC00) return false;  // a low surrogate alone
      if (!take('\\') || !take('u')) return false;
      const int low = code_unit();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      scalar = 0x10000 + ((scalar - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    if (out) utf8::append(*out, scalar);
    return true;
  }

  // Four hex digits; -1 when they are not there.
  int code_unit() {
    if (end_ - at_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(at_[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    at_ += 4;
    return value;
  }

  const char* at_;
  const char* end_;
};

}  // namespace kelo::json
