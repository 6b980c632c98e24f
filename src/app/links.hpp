// `kelo:` links: "kelo://show" brings the panel forward; "kelo://revivev?url=…&nonce=…&want=…"
// is an app asking to connect this machine. Anything else is not a `kelo:` link.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kelo {

struct ShowLink {
  bool operator==(const ShowLink&) const = default;
};

struct ConnectLink {
  std::string url;  // the broker's https address, exactly as decoded from the query
  std::optional<std::string> nonce;  // 43 letters, digits, "-" or "_"; nothing otherwise
  std::optional<std::string> want;   // "local", "chatgpt" or "claude"; nothing otherwise
  bool operator==(const ConnectLink&) const = default;
};

using KeloLink = std::variant<ShowLink, ConnectLink>;

// Reads `text` as a `kelo:` link. For each query parameter only its first occurrence counts; a
// connect link needs a `url` that is an https address without a user name or password, and
// whose decoded text holds no control characters (a CR or LF among them) and no white space
// at either end, while a bad `nonce` or `want` only leaves that member out.
std::optional<KeloLink> recognise_link(std::string_view text);

}  // namespace kelo
