// The window commands: `go_back` minimises the panel so the person returns to the app that asked;
// `tint` and `detach` have no effect on this desktop, where the panel keeps its own colours and
// cannot be detached from the tray. All three answer null at once.
#pragma once

#include <optional>
#include <string>

#include "shell/shell.hpp"
#include "support/command_table.hpp"

namespace kelo {

// `tint`'s colour is checked for its type and otherwise unused.
struct TintArgs {
  std::optional<std::string> hex;
  static constexpr auto fields() { return std::tuple{field("hex", &TintArgs::hex)}; }
};

// `shell` must outlive the table.
void add_window_commands(CommandTable& table, Shell& shell);

}  // namespace kelo
