// Start at login, as the page's Settings switch sees it: `start_at_login` answers whether this
// program starts when the person logs in; `set_start_at_login` with `on` turns that on or off and
// answers the state it left. Nothing else ever turns it on.
#pragma once

#include <functional>

#include "platform/login_item.hpp"
#include "support/command_table.hpp"

namespace kelo {

// `item` finds the registration each time it is asked (the real one reads the environment).
using LoginItemSource = std::function<std::expected<platform::LoginItem, std::string>()>;

struct SetStartAtLoginArgs {
  bool on = false;
  static constexpr auto fields() { return std::tuple{field("on", &SetStartAtLoginArgs::on)}; }
};

void add_login_item_commands(CommandTable& table, LoginItemSource item = platform::this_login_item);

}  // namespace kelo
