// The system's own conversion of an internationalised domain name to its ASCII form (ICU on
// Linux, IdnToAscii on Windows), for a domain that holds characters beyond ASCII.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::platform {

// UTS #46 processing of `domain` (well-formed UTF-8) as url::domain_to_ascii describes it;
// nothing when the domain is not valid.
std::optional<std::string> unicode_domain_to_ascii(std::string_view domain);

}  // namespace kelo::platform
