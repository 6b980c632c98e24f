/*
 * Reads and changes the login registration for the page. Each command asks the source for the item
 * afresh and ends by reading the state back, so a failure at any step becomes the reply.
 */
#include "app/login_item_commands.hpp"

#include "support/try.hpp"

namespace kelo {

namespace {

// A failed read is an error, not "off", so the page can tell the two apart.
Reply state_of(const platform::LoginItem& item) {
  auto enabled = platform::login_item_enabled(item);
  if (!enabled)
    return std::unexpected("Couldn't tell whether Kelo starts at login: " + enabled.error());
  return OrderedJson(*enabled);
}

}  // namespace

void add_login_item_commands(CommandTable& table, LoginItemSource source) {
  table.add("start_at_login", [source](Json) -> asio::awaitable<Reply> {
    KELO_CO_TRY(const auto item, source());
    co_return state_of(item);
  });
  table.add<SetStartAtLoginArgs>(
      "set_start_at_login", [source](SetStartAtLoginArgs args) -> asio::awaitable<Reply> {
        KELO_CO_TRY(const auto item, source());
        if (args.on) {
          if (auto done = platform::enable_login_item(item); !done) {
            co_return std::unexpected("Couldn't set Kelo to start at login: " + done.error());
          }
        } else if (auto done = platform::disable_login_item(item); !done) {
          co_return std::unexpected("Couldn't stop Kelo starting at login: " + done.error());
        }
        // Answers what the system now reports rather than echoing `args.on`.
        co_return state_of(item);
      });
}

}  // namespace kelo
