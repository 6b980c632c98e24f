/*
 * Converts a domain to lower-case ASCII, calling the platform converter only when some byte is
 * outside ASCII.
 */
#include "support/idna.hpp"

#include "platform/idna.hpp"

namespace kelo::url {

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  bool ascii = true;
  for (const char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::optional<std::string> out;
  if (ascii) {
    out = std::string(domain);
  } else {
    out = platform::unicode_domain_to_ascii(domain);
    if (!out) return std::nullopt;
  }
  // Runs on both paths and changes only A to Z, whatever the locale.
  for (char& c : *out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace kelo::url
