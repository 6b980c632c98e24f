/*
 * Checks, repairs, measures, reads and writes UTF-8. The rules for well-formed bytes live in
 * sequence_at; is_valid and decode_lenient walk the text by its result, whose sign tells good from
 * bad and whose size tells how far to move. The counting and reading functions make no such checks
 * and rely on well-formed text.
 */
#include "support/utf8.hpp"

namespace kelo::utf8 {

int sequence_at(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return 1;
  int need;
  // Only the second byte can have narrower bounds. The raised minimum after E0 and F0 bars
  // overlong forms, the lowered maximum after ED bars surrogates, and the one after F4 bars values
  // above U+10FFFF.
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
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    // The byte that breaks the sequence is not counted, as it may start the next one: E2 82 41
    // gives -2, and the 41 is then read as "A".
    if (pos + i >= s.size()) return -i;
    const unsigned char b = byte(pos + i);
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xBF;
    if (b < min || b > max) return -i;
  }
  return need + 1;
}

bool is_valid(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const int n = sequence_at(bytes, pos);
    if (n < 0) return false;
    pos += static_cast<std::size_t>(n);
  }
  return true;
}

std::string decode_lenient(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Start of the good bytes not yet copied. They are appended in one go when a bad part or the end
  // is reached.
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Copy ASCII runs without looking at them one sequence at a time.
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const int n = sequence_at(bytes, pos);
    if (n > 0) {
      pos += static_cast<std::size_t>(n);
      continue;
    }
    out.append(bytes.substr(run_start, pos - run_start));
    out.append("\xEF\xBF\xBD");
    pos += static_cast<std::size_t>(-n);
    run_start = pos;
  }
  out.append(bytes.substr(run_start));
  return out;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx, so counting the other bytes counts the scalars.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string_view first_scalars(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cuts only where a new scalar starts, so no sequence is split.
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  int extra = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
  char32_t value = extra == 0   ? b0
                   : extra == 1 ? (b0 & 0x1F)
                   : extra == 2 ? (b0 & 0x0F)
                                : (b0 & 0x07);
  ++pos;
  for (; extra > 0 && pos < text.size(); --extra, ++pos) {
    // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (static_cast<unsigned char>(text[pos]) & 0x3F);
  }
  return value;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace kelo::utf8
