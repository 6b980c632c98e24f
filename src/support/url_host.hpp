// The host of a web address: a domain, an IPv4 or IPv6 address, or (for schemes without special
// meaning) an opaque host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::url {

// Parses `input` (code points) as a host and gives its serialization: a lower-case ASCII domain,
// dotted IPv4, "[…]" compressed IPv6, or the percent-encoded opaque host when `opaque`.
// Nothing when it is not a valid host.
std::optional<std::string> parse_host(std::u32string_view input, bool opaque);

}  // namespace kelo::url
