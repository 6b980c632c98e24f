// Windows converts domain names itself (IdnToAscii, the normaliz library); ICU is not part of the
// Windows build.
#include <windows.h>

#include "platform/wide_text_windows.hpp"
#include "support/idna.hpp"

namespace kelo::url {

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  bool ascii = true;
  for (const char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string lower(domain);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  const std::wstring wide = platform::widen(domain);
  // Unassigned code points are allowed, as the nontransitional processing browsers use does;
  // the STD3 rules stay off.
  const int size =
      IdnToAscii(IDN_ALLOW_UNASSIGNED, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  if (IdnToAscii(IDN_ALLOW_UNASSIGNED, wide.data(), static_cast<int>(wide.size()), out.data(),
                 size) != size) {
    return std::nullopt;
  }
  std::string result = platform::narrow(out);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace kelo::url
