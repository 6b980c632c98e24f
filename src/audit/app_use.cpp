#include "audit/app_use.hpp"

#include <bit>
#include <charconv>
#include <cstdint>

#include "audit/byte_masks.hpp"
#include "audit/json_bytes.hpp"
#include "audit/quick_app_use.hpp"
#include "support/utf8.hpp"

namespace kelo::audit {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A string as written between its quotation marks, already checked.
struct RawString {
  std::string_view body;
  bool escaped = false;  // holds at least one escape, so its text differs from its bytes
};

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

  // A string at `pos_`; its decoded text goes to `out` and its bytes to `raw` when given.
  bool string(std::string* out, RawString* raw = nullptr) {
    if (!take('"')) return false;
    const std::size_t begin = pos_;
    std::size_t run = pos_;
    bool escaped = false;
    auto flush = [&] {
      if (out) out->append(text_.substr(run, pos_ - run));
    };
    for (;;) {
      pass_plain();
      if (pos_ == text_.size()) return false;
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        flush();
        if (raw) *raw = {text_.substr(begin, pos_ - begin), escaped};
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        flush();
        escaped = true;
        if (!escape(out)) return false;
        run = pos_;
        continue;
      }
      // The lead byte of a multi-byte sequence: the JSON parser takes only well-formed ones.
      const int length = utf8::sequence_at(text_, pos_);
      if (length < 2) return false;
      pos_ += static_cast<std::size_t>(length);
    }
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

  // A member's name and the colon after it; the name's bytes go to `raw` when given.
  bool member_name(RawString* raw = nullptr) {
    skip_space();
    if (!string(nullptr, raw)) return false;
    skip_space();
    return take(':');
  }

 private:
  // Moves `pos_` to the first byte from it on that is not plain string text
  // (is_plain_string_byte), or to the end.
  void pass_plain() {
    while (text_.size() - pos_ >= mask_width) {
      if (const auto stops = string_stop_mask(text_.data() + pos_)) {
        pos_ += static_cast<std::size_t>(std::countr_zero(stops));
        return;
      }
      pos_ += mask_width;
    }
    while (pos_ < text_.size() && is_plain_string_byte(text_[pos_])) ++pos_;
  }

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

// The text of a checked string: its bytes, or with escapes its decoded text in `buffer`.
std::string_view text_of(const RawString& raw, std::string& buffer) {
  if (!raw.escaped) return raw.body;
  buffer.clear();
  // Walked again with its quotation marks, which stand right around its bytes.
  JsonWalk walk(std::string_view(raw.body.data() - 1, raw.body.size() + 2));
  walk.string(&buffer);
  return buffer;
}

}  // namespace

std::optional<AppUse> AppUseReader::read(std::string_view line) {
  const auto quick = quick_read_app_use(line);
  if (quick.outcome == QuickOutcome::app_use) return quick.use;
  if (quick.outcome == QuickOutcome::no_app_use) return std::nullopt;
  return read_in_full(line);
}

std::optional<AppUse> AppUseReader::read_in_full(std::string_view line) {
  // The JSON parser passes over a byte order mark at the very start of its text.
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  JsonWalk walk(line);
  walk.skip_space();
  if (!walk.take('{')) return std::nullopt;
  std::optional<RawString> app_id, at;
  walk.skip_space();
  if (!walk.take('}')) {
    for (;;) {
      RawString name;
      if (!walk.member_name(&name)) return std::nullopt;
      const std::string_view key = text_of(name, name_);
      std::optional<RawString>* slot = key == "appId" ? &app_id : key == "at" ? &at : nullptr;
      walk.skip_space();
      if (slot && walk.next_is('"')) {
        RawString value;
        if (!walk.string(nullptr, &value)) return std::nullopt;
        *slot = value;
      } else {
        if (!walk.skip_value()) return std::nullopt;
        // Null or another kind of value: whatever string came before no longer counts.
        if (slot) slot->reset();
      }
      walk.skip_space();
      if (walk.take('}')) break;
      if (!walk.take(',')) return std::nullopt;
    }
  }
  walk.skip_space();
  // Like the parser the entries are read with, take a NUL byte for the end of the text.
  if (!(walk.at_end() || walk.next_is('\0')) || !app_id || !at) return std::nullopt;
  return AppUse{text_of(*app_id, app_id_), text_of(*at, at_)};
}

}  // namespace kelo::audit
