#include "app/open_url_command.hpp"

#include "support/text.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

namespace kelo {

Reply open_url(Shell& shell, std::string_view text) {
  const auto decoded = utf8::decode_lenient(text);
  const auto url = url::parse(text::trim(decoded));
  if (!url) return std::unexpected("That is not a link.");
  // The scheme is checked first: an http link with credentials is refused for its scheme.
  if (url->scheme != "https") return std::unexpected("Only https links are opened from here.");
  if (!url->username.empty() || !url->password.empty()) {
    return std::unexpected("That link carries credentials, so it was not opened.");
  }
  if (const auto opened = shell.open_url(url->href()); !opened) {
    return std::unexpected("Couldn't open that link: " + opened.error());
  }
  return nullptr;
}

void add_open_url_command(CommandTable& table, Shell& shell) {
  table.add<OpenUrlArgs>("open_url", [&shell](OpenUrlArgs args) -> asio::awaitable<Reply> {
    co_return open_url(shell, args.url);
  });
}

}  // namespace kelo
