// Web addresses and `kelo:` links from any bytes: no crash, and what the parser writes reads
// back as the same address. The text before the first line break, when there is one, is the
// base the rest is resolved against.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/links.hpp"
#include "support/form_urlencoded.hpp"
#include "support/url.hpp"

namespace {

void check_round_trip(const kelo::url::Url& url) {
  const auto href = url.href();
  const auto again = kelo::url::parse(href);
  if (!again || again->href() != href) __builtin_trap();
  (void)url.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<kelo::url::Url> base;
  std::string_view input = bytes;
  if (const auto lf = bytes.find('\n'); lf != std::string_view::npos) {
    base = kelo::url::parse(bytes.substr(0, lf));
    input = bytes.substr(lf + 1);
    if (base) check_round_trip(*base);
  }
  if (const auto url = kelo::url::parse(input, base ? &*base : nullptr)) check_round_trip(*url);
  (void)kelo::url::parse_form_urlencoded(input);
  (void)kelo::recognise_link(input);
  return 0;
}
