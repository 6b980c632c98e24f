// The reset commands as a release build answers them: nothing to reset, nothing to restore.
#pragma once

#include "support/command_table.hpp"

namespace kelo::worker {

void add_reset_commands(CommandTable& table);

}  // namespace kelo::worker
