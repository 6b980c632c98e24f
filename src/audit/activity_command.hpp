// The `activity` command: the feed read from the audit log in the Kelo home.
#pragma once

#include "support/command_table.hpp"
#include "support/runtime.hpp"

namespace kelo::audit {

// Registers `activity`; it reads the log on the runtime's pool for blocking work.
void add_activity_command(CommandTable& table, Runtime& runtime);

}  // namespace kelo::audit
