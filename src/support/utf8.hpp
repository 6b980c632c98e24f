// UTF-8 as outside text reaches us: decoded leniently, measured in Unicode scalar values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelo::utf8 {

// The UTF-8 sequence starting at `s[pos]` (pos < s.size()): its length (1 to 4) when it is
// well-formed, otherwise the length of its maximal ill-formed subpart negated (-1 to -3).
int sequence_at(std::string_view s, std::size_t pos);

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool is_valid(std::string_view bytes);

// Decodes `bytes`, replacing each maximal ill-formed subpart with U+FFFD, the way web browsers
// and most standard libraries do.
std::string decode_lenient(std::string_view bytes);

// Number of Unicode scalar values in well-formed `text`.
std::size_t scalar_count(std::string_view text);

// The longest prefix of well-formed `text` holding at most `limit` scalar values.
std::string_view first_scalars(std::string_view text, std::size_t limit);

// Decodes the scalar value starting at `text[pos]` of well-formed text and advances `pos`.
char32_t next_scalar(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `scalar`.
void append(std::string& out, char32_t scalar);

}  // namespace kelo::utf8
