// What the tray menu says of the machine, from the latest status record: the few words at its
// top and the pause or resume choice.
#pragma once

#include <optional>
#include <string>

#include "support/json.hpp"

namespace kelo {

// The first line of the tray menu before any status arrived.
inline constexpr std::string_view tray_starting_word = "Starting…";

// "Paused", "No machine connected", "Serving", "Not reaching the broker" or "Worker stopped".
std::string tray_state_word(const Json& status);

// The machine command the tray offers above "Quit", as the panel's machine menu does: "Pause"
// while the worker runs, "Resume" (which starts it again) while it does not. None while this
// computer is not connected, where neither means anything.
struct TrayMachineChoice {
  std::string label;
  std::string command;
};
std::optional<TrayMachineChoice> tray_machine_choice(const Json& status);

}  // namespace kelo
