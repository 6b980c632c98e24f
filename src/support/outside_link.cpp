#include "support/outside_link.hpp"

#include "support/text.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

namespace kelo {

std::expected<std::string, std::string> outside_link(std::string_view text) {
  const auto decoded = utf8::decode_lenient(text);
  const auto url = url::parse(text::trim(decoded));
  if (!url) return std::unexpected("That is not a link.");
  // The scheme is checked first: an http link with credentials is refused for its scheme.
  if (url->scheme != "https") return std::unexpected("Only https links are opened from here.");
  if (!url->username.empty() || !url->password.empty()) {
    return std::unexpected("That link carries credentials, so it was not opened.");
  }
  return url->href();
}

}  // namespace kelo
