// Bit masks over 16 bytes at a time, for readers that pass over long texts: bit i
// stands for byte i of the 16 bytes at `bytes`. SSE2 where the target has it (every x86-64),
// one byte at a time elsewhere.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelo {

inline constexpr int mask_width = 16;

// The bytes equal to `c`.
inline std::uint32_t equal_mask(const char* bytes, char c) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
#else
  std::uint32_t mask = 0;
  for (int i = 0; i < mask_width; ++i) mask |= std::uint32_t{bytes[i] == c} << i;
  return mask;
#endif
}

// The bytes that end a run of plain text inside a JSON string: the quotation mark, the
// backslash, control characters below U+0020 and every byte of a multi-byte UTF-8 sequence.
inline std::uint32_t string_stop_mask(const char* bytes) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
  // Compared as signed bytes, 0x80-0xFF are negative: below 0x20 as the controls are.
  const __m128i low_or_high = _mm_cmplt_epi8(block, _mm_set1_epi8(0x20));
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), low_or_high)));
#else
  std::uint32_t mask = 0;
  for (int i = 0; i < mask_width; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    mask |= std::uint32_t{b == '"' || b == '\\' || b < 0x20 || b >= 0x80} << i;
  }
  return mask;
#endif
}

}  // namespace kelo
