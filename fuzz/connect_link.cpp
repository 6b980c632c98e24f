// `kelo:` links from any bytes, as any web page can launch one: no crash, and a connect link is
// only ever recognised with what its promises say: an https broker address without credentials,
// control characters or white space at its ends, a nonce of 43 letters, digits, "-" or "_", and
// one of the known wants.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "app/links.hpp"
#include "support/url.hpp"

namespace {

bool nonce_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

void check(const kelo::ConnectLink& link) {
  const std::string_view url = link.url;
  if (url.empty()) __builtin_trap();
  if (std::ranges::any_of(url, [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
    __builtin_trap();
  }
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; };
  if (is_space(url.front()) || is_space(url.back())) __builtin_trap();
  const auto parsed = kelo::url::parse(url);
  if (!parsed || parsed->scheme != "https" || !parsed->username.empty() ||
      !parsed->password.empty()) {
    __builtin_trap();
  }
  if (link.nonce &&
      (link.nonce->size() != 43 || !std::ranges::all_of(*link.nonce, nonce_character))) {
    __builtin_trap();
  }
  if (link.want && *link.want != "local" && *link.want != "chatgpt" && *link.want != "claude") {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto link = kelo::recognise_link(text);
  if (!link) return 0;
  if (const auto* connect = std::get_if<kelo::ConnectLink>(&*link)) check(*connect);
  // The same text is the same link.
  if (kelo::recognise_link(text) != link) __builtin_trap();
  return 0;
}
