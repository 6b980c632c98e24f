/*
 * Registers window commands that answer at once; only `go_back` acts on the shell, while `tint`
 * and `detach` just answer null.
 */
#include "app/window_commands.hpp"

namespace kelo {

void add_window_commands(CommandTable& table, Shell& shell) {
  table.add_at_once("go_back", [&shell](const Json&) -> Reply {
    shell.minimise_panel();
    return nullptr;
  });
  table.add_at_once<TintArgs>("tint", [](TintArgs) -> Reply { return nullptr; });
  table.add_at_once("detach", [](const Json&) -> Reply { return nullptr; });
}

}  // namespace kelo
