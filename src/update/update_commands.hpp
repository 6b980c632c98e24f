// The page's update commands, both answered at once on the calling thread:
// `update_waiting` (the waiting update's version, or null) and `restart_to_update` (starts the
// program anew through the shell, so the installed release runs).
#pragma once

#include "shell/shell.hpp"
#include "support/command_table.hpp"
#include "update/waiting_update.hpp"

namespace kelo::update {

// `waiting` and `shell` must outlive the table.
void add_update_commands(CommandTable& table, WaitingUpdate& waiting, Shell& shell);

}  // namespace kelo::update
