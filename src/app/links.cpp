#include "app/links.hpp"

#include "support/form_urlencoded.hpp"
#include "support/text.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

namespace kelo {

namespace {

bool is_nonce(std::string_view text) {
  if (text.size() != 43) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_want(std::string_view text) {
  return text == "local" || text == "chatgpt" || text == "claude";
}

// Text that can be handed on as it is: well-formed, without control characters (C0, DEL, C1)
// and without white space around it.
bool is_plain_text(std::string_view text) {
  if (!utf8::is_valid(text) || text::trim(text).size() != text.size()) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::next_scalar(text, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

bool is_broker_address(const std::string& text) {
  // The decoded text itself is what the worker and the page are given, so it must be as clean
  // as the address read from it.
  if (!is_plain_text(text)) return false;
  const auto broker = url::parse(text);
  return broker && broker->scheme == "https" && broker->username.empty() &&
         broker->password.empty();
}

}  // namespace

std::optional<KeloLink> recognise_link(std::string_view text) {
  const auto link = url::parse(text);
  if (!link || link->scheme != "kelo" || !link->host) return std::nullopt;
  if (*link->host == "show") return ShowLink{};
  if (*link->host != "revivev") return std::nullopt;

  const auto fields = url::parse_form_urlencoded(link->query.value_or(""));
  const auto* broker = url::first_value(fields, "url");
  if (broker == nullptr || !is_broker_address(*broker)) return std::nullopt;
  ConnectLink connect{*broker, std::nullopt, std::nullopt};
  if (const auto* nonce = url::first_value(fields, "nonce"); nonce && is_nonce(*nonce)) {
    connect.nonce = *nonce;
  }
  if (const auto* want = url::first_value(fields, "want"); want && is_want(*want)) {
    connect.want = *want;
  }
  return connect;
}

}  // namespace kelo
