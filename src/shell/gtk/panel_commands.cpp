/*
 * Registers a handler that minimises the panel; the captured shell must outlive it.
 */
#include "shell/gtk/panel_commands.hpp"

namespace kelo::gtk {

void add_panel_commands(CommandTable& table, Shell& shell) {
  table.add_at_once("go_back", [&shell](const Json&) -> Reply {
    shell.minimise_panel();
    return nullptr;
  });
}

}  // namespace kelo::gtk
