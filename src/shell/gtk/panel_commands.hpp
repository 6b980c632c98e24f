// The window command this desktop acts on: `go_back` minimises the panel so the person returns to
// the app that asked, and answers null at once.
#pragma once

#include "shell/shell.hpp"
#include "support/command_table.hpp"

namespace kelo::gtk {

void add_panel_commands(CommandTable& table, Shell& shell);

}  // namespace kelo::gtk
