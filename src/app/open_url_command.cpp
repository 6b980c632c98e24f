/*
 * Checks the page's text as an outside link and only then passes it to the shell, turning either
 * failure into the reply.
 */
#include "app/open_url_command.hpp"

#include "support/outside_link.hpp"

namespace kelo {

Reply open_url(Shell& shell, std::string_view text) {
  const auto link = outside_link(text);
  if (!link) return std::unexpected(link.error());
  // Opens the checked link, not the text as received.
  if (const auto opened = shell.open_url(*link); !opened) {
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
