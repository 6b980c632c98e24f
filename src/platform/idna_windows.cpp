// Windows converts domain names itself (IdnToAscii, the normaliz library); ICU is not part of the
// Windows build.
#include <windows.h>

#include "platform/idna.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::platform {

std::optional<std::string> unicode_domain_to_ascii(std::string_view domain) {
  const std::wstring wide = widen(domain);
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
  return narrow(out);
}

}  // namespace kelo::platform
