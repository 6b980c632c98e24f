// Percent-encoding as web addresses use it: the code-point sets each part of an address encodes,
// and decoding back to bytes.
#pragma once

#include <string>
#include <string_view>

namespace kelo::url {

// Each set holds the one before it plus a few characters, except `special_query`, which is
// `query` plus the apostrophe.
enum class EncodeSet {
  c0_control,     // C0 controls and everything above "~"
  fragment,       // + space " < > `
  query,          // c0_control + space " # < >
  special_query,  // query + '
  path,           // query + ? ^ ` { }
  userinfo,       // path + / : ; = @ [ \ ] |
  component,      // userinfo + $ % & + ,
  form,           // component + ! ' ( ) ~
};

// True when `c` must be written percent-encoded in a part that uses `set`.
bool in_encode_set(char32_t c, EncodeSet set);

// Appends `c`, or the %XX form of each byte of its UTF-8 encoding when `set` holds it.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);

// The bytes of `text` with every "%XX" (XX two hex digits) turned into its byte; a "%" not
// followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace kelo::url
