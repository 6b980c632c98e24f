#include "audit/quick_app_use.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "audit/byte_masks.hpp"
#include "audit/json_bytes.hpp"
#include "support/utf8.hpp"

namespace kelo::audit {

namespace {

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <std::size_t N>
bool is_word(std::string_view text, const char (&word)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}

// Every reader answers false where the line stops being of the shape this walk decides on; the
// full reader then takes the line.
class QuickWalk {
 public:
  explicit QuickWalk(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  void skip_space() {
    while (at_ != end_ && is_json_space(*at_)) ++at_;
  }
  bool at_end() const { return at_ == end_; }
  bool next_is(char c) const { return at_ != end_ && *at_ == c; }
  bool take(char c) {
    if (!next_is(c)) return false;
    ++at_;
    return true;
  }

  // A string; its bytes between the quotation marks go to `body`, and `escaped` says whether
  // it held escapes.
  bool string(std::string_view& body, bool& escaped) {
    if (!take('"')) return false;
    const char* begin = at_;
    escaped = false;
    for (;;) {
      pass_plain();
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        body = std::string_view(begin, static_cast<std::size_t>(at_ - begin));
        ++at_;
        return true;
      }
      if (c == '\\') {
        escaped = true;
        if (!escape()) return false;
      } else if (c < 0x20) {
        return false;
      } else {
        const int length =
            utf8::sequence_at(std::string_view(at_, static_cast<std::size_t>(end_ - at_)), 0);
        if (length < 2) return false;
        at_ += length;
      }
    }
  }

  // A member's name and its colon.
  bool member_name(std::string_view& name, bool& escaped) {
    skip_space();
    if (!string(name, escaped)) return false;
    skip_space();
    return take(':');
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::memcmp(at_, word.data(), word.size()) != 0) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  // Any value, passed over. Containers are tracked in the bits of one word, so 64 levels at
  // most.
  bool skip_value() {
    std::uint64_t objects = 0;  // bit 0: the innermost container is an object
    int depth = 0;
    for (;;) {
      skip_space();
      if (at_ == end_) return false;
      bool complete = true;
      switch (*at_) {
        case '{':
        case '[': {
          const bool object = *at_ == '{';
          ++at_;
          skip_space();
          if (take(object ? '}' : ']')) break;
          if (depth == 64) return false;
          objects = (objects << 1) | std::uint64_t{object};
          ++depth;
          if (object && !skip_member_name()) return false;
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
      if (!complete) continue;
      // After a value: close containers, or go on to the next element.
      for (;;) {
        if (depth == 0) return true;
        skip_space();
        const bool object = (objects & 1) != 0;
        if (take(',')) {
          if (object && !skip_member_name()) return false;
          break;
        }
        if (!take(object ? '}' : ']')) return false;
        objects >>= 1;
        --depth;
      }
    }
  }

 private:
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

  bool skip_member_name() {
    std::string_view name;
    bool escaped;
    return member_name(name, escaped);
  }

  // An escape, checked. Surrogates, which must come in pairs, are left to the full reader.
  bool escape() {
    ++at_;  // the backslash
    if (at_ == end_) return false;
    const char c = *at_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    if (end_ - at_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      if (!is_hex_digit(at_[i])) return false;
    }
    const bool surrogate = (at_[0] == 'd' || at_[0] == 'D') &&
                           (at_[1] == '8' || at_[1] == '9' || (at_[1] >= 'a' && at_[1] <= 'f') ||
                            (at_[1] >= 'A' && at_[1] <= 'F'));
    at_ += 4;
    return !surrogate;
  }

  // A number without an exponent and with at most 300 digits before its point, far inside a
  // double's range; larger ones are left to the full reader, which checks the range.
  bool number() {
    take('-');
    const char* digits = at_;
    if (take('0')) {
    } else if (at_ != end_ && *at_ >= '1' && *at_ <= '9') {
      while (at_ != end_ && is_digit(*at_)) ++at_;
      if (at_ - digits > 300) return false;
    } else {
      return false;
    }
    if (take('.')) {
      if (at_ == end_ || !is_digit(*at_)) return false;
      while (at_ != end_ && is_digit(*at_)) ++at_;
    }
    return !next_is('e') && !next_is('E');
  }

  const char* at_;
  const char* end_;
};

}  // namespace

QuickRead quick_read_app_use(std::string_view line) {
  QuickWalk walk(line);
  walk.skip_space();
  if (!walk.take('{')) return {};
  std::optional<std::string_view> app_id, at;
  walk.skip_space();
  if (!walk.take('}')) {
    for (;;) {
      std::string_view name;
      bool escaped;
      if (!walk.member_name(name, escaped) || escaped) return {};
      std::optional<std::string_view>* slot = is_word(name, "appId") ? &app_id
                                              : is_word(name, "at")  ? &at
                                                                     : nullptr;
      walk.skip_space();
      if (slot) {
        std::string_view value;
        if (walk.next_is('"')) {
          if (!walk.string(value, escaped) || escaped) return {};
          *slot = value;
        } else if (walk.literal("null")) {
          slot->reset();
        } else {
          return {};
        }
      } else if (!walk.skip_value()) {
        return {};
      }
      walk.skip_space();
      if (walk.take('}')) break;
      if (!walk.take(',')) return {};
    }
  }
  walk.skip_space();
  if (!walk.at_end()) return {};
  if (!app_id || !at) return {QuickOutcome::no_app_use, {}};
  return {QuickOutcome::app_use, {*app_id, *at}};
}

}  // namespace kelo::audit
