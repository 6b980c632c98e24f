// Internationalised domain names: UTS #46 processing to ASCII, the form web addresses use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::url {

// The ASCII form of a domain given as well-formed UTF-8: an all-ASCII domain is lower-cased;
// any other goes through UTS #46 (nontransitional mapping, normalisation, Punycode; the bidi and
// joiner rules checked; the STD3, hyphen and DNS-length rules left out, as browsers do).
// Nothing when the domain is not valid.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace kelo::url
