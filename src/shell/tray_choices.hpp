// What the tray's choices do on every desktop: the machine commands and the update choice.
#pragma once

#include <functional>
#include <string>

#include "support/command_table.hpp"

namespace kelo {

// "Pause" or "Resume": the machine command `command` through the table. The status record that
// follows shows what came of it; a refusal is only logged.
void run_tray_command(const CommandTable* commands, const std::string& command);

// "Restart to update to …": the chosen hand-over, else a restart; still here, the restart did
// not happen, so the person gets the panel.
void choose_tray_update(const std::function<void()>& update_chosen,
                        const std::function<void()>& restart, const std::function<void()>& show);

}  // namespace kelo
