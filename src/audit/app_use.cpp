#include "audit/app_use.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "support/utf8.hpp"

namespace kelo::audit {

namespace {

bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A byte that stands for itself inside a JSON string: printable ASCII but the quotation mark
// and the backslash.
bool is_plain_string_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
}

// Whether all eight bytes at `bytes` are plain string bytes (is_plain_string_byte), tested at
// once on a 64-bit word.
bool plain_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  auto has_zero_byte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  const std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
  return ((word & highs) | below_space | has_zero_byte(word ^ (ones * '"')) |
          has_zero_byte(word ^ (ones * '\\'))) == 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence of more than one byte at the start of `rest`, or 0.
std::size_t multibyte_length(std::string_view rest) {
  const auto b0 = static_cast<unsigned char>(rest[0]);
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (rest.size() <= need) return 0;
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(rest[i]);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
  }
  return need + 1;
}

// Walks one line of JSON. Every reader advances `pos_` past what it accepted and answers false
// at the first byte the JSON grammar refuses.
class JsonWalk {
 public:
  explicit JsonWalk(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() && is_json_space(text_[pos_])) ++pos_;
  }
  bool at_end() const { return pos_ == text_.size(); }
  bool next_is(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool take(char c) {
    if (!next_is(c)) return false;
    ++pos_;
    return true;
  }

  // A string at `pos_`; its decoded text goes to `out` when given.
  bool string(std::string* out) {
    if (!take('"')) return false;
    std::size_t run = pos_;
    auto flush = [&] {
      if (out) out->append(text_.substr(run, pos_ - run));
    };
    while (pos_ < text_.size()) {
      // Plain ASCII runs are the bulk of every line: pass them eight bytes at a time.
      while (text_.size() - pos_ >= 8 && plain_word(text_.data() + pos_)) pos_ += 8;
      while (pos_ < text_.size() && is_plain_string_byte(text_[pos_])) ++pos_;
      if (pos_ == text_.size()) break;
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        flush();
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        flush();
        if (!escape(out)) return false;
        run = pos_;
        continue;
      }
      if (c < 0x80) {
        ++pos_;
        continue;
      }
      const auto length = multibyte_length(text_.substr(pos_));
      if (length == 0) return false;
      pos_ += length;
    }
    return false;
  }

  // Any JSON value, checked and passed over. Nested values are tracked on a stack of our own,
  // so depth costs no recursion.
  bool skip_value() {
    std::string open;  // '{' or '[' for every container we are inside
    for (;;) {
      skip_space();
      bool complete = true;  // a whole value was just read
      if (take('{')) {
        skip_space();
        if (!take('}')) {
          open.push_back('{');
          if (!member_name()) return false;
          complete = false;
        }
      } else if (take('[')) {
        skip_space();
        if (!take(']')) {
          open.push_back('[');
          complete = false;
        }
      } else if (!scalar()) {
        return false;
      }
      if (!complete) continue;
      // After a value: close containers, or move on to the next element.
      for (;;) {
        if (open.empty()) return true;
        skip_space();
        const char kind = open.back();
        if (take(',')) {
          if (kind == '{' && !member_name()) return false;
          break;
        }
        if (take(kind == '{' ? '}' : ']')) {
          open.pop_back();
          continue;
        }
        return false;
      }
    }
  }

  // A member's name and the colon after it; the name goes to `out` when given.
  bool member_name(std::string* out = nullptr) {
    skip_space();
    if (!string(out)) return false;
    skip_space();
    return take(':');
  }

  bool null_literal() { return literal("null"); }

 private:
  bool escape(std::string* out) {
    ++pos_;  // the backslash
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_++];
    char plain = 0;
    switch (c) {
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
        break;
      default:
        return false;
    }
    if (c != 'u') {
      if (out) out->push_back(plain);
      return true;
    }
    auto unit = code_unit();
    if (unit < 0) return false;
    char32_t scalar = static_cast<char32_t>(unit);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (!take('\\') || !take('u')) return false;
      const auto low = code_unit();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      scalar = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }
    if (out) utf8::append(*out, scalar);
    return true;
  }

  // Four hex digits after "\u"; -1 when they are not there.
  int code_unit() {
    if (text_.size() - pos_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(text_[pos_ + static_cast<std::size_t>(i)]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    pos_ += 4;
    return value;
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool scalar() {
    if (next_is('"')) return string(nullptr);
    if (next_is('t')) return literal("true");
    if (next_is('f')) return literal("false");
    if (next_is('n')) return literal("null");
    return number();
  }

  // A number by the JSON grammar. Like the parser, one too large for a double is refused.
  bool number() {
    const std::size_t start = pos_;
    take('-');
    if (take('0')) {
    } else if (pos_ < text_.size() && text_[pos_] >= '1' && text_[pos_] <= '9') {
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    } else {
      return false;
    }
    bool plain = true;
    if (take('.')) {
      plain = false;
      if (!digits()) return false;
    }
    if (next_is('e') || next_is('E')) {
      plain = false;
      ++pos_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    const auto token = text_.substr(start, pos_ - start);
    // Integers of up to 300 digits are far inside a double's range.
    if (plain && token.size() <= 300) return true;
    return within_double_range(token);
  }

  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  // False when `token` overflows a double; a value too small for one reads as zero and passes.
  static bool within_double_range(std::string_view token) {
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    (void)end;
    if (error != std::errc::result_out_of_range) return true;
    // Out of range either way: it overflowed when its first significant digit stands at or
    // above the units place once the exponent is applied.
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

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<AppUse> read_app_use(std::string_view line) {
  JsonWalk walk(line);
  walk.skip_space();
  if (!walk.take('{')) return std::nullopt;
  std::optional<std::string> app_id, at;
  walk.skip_space();
  if (!walk.take('}')) {
    std::string name;
    for (;;) {
      name.clear();
      if (!walk.member_name(&name)) return std::nullopt;
      walk.skip_space();
      std::optional<std::string>* slot = name == "appId" ? &app_id : name == "at" ? &at : nullptr;
      if (slot) {
        if (walk.next_is('"')) {
          std::string value;
          if (!walk.string(&value)) return std::nullopt;
          *slot = std::move(value);
        } else if (walk.null_literal()) {
          slot->reset();
        } else {
          return std::nullopt;
        }
      } else if (!walk.skip_value()) {
        return std::nullopt;
      }
      walk.skip_space();
      if (walk.take('}')) break;
      if (!walk.take(',')) return std::nullopt;
    }
  }
  walk.skip_space();
  // Like the parser the entries are read with, take a NUL byte for the end of the text.
  if (!(walk.at_end() || walk.next_is('\0')) || !app_id || !at) return std::nullopt;
  return AppUse{std::move(*app_id), std::move(*at)};
}

}  // namespace kelo::audit
