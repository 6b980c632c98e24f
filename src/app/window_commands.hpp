// Window commands that have no effect on this desktop: the panel keeps its own colours and
// cannot be detached from the tray.
#pragma once

#include "support/command_table.hpp"

namespace kelo {

void add_window_commands(CommandTable& table);

}  // namespace kelo
