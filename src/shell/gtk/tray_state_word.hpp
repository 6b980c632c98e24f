// The few words at the top of the tray menu, from the latest status record.
#pragma once

#include <string>

#include "support/json.hpp"

namespace kelo::gtk {

// The first line of the tray menu before any status arrived.
inline constexpr std::string_view tray_starting_word = "Starting…";

// "Paused", "No machine connected", "Serving", "Not reaching the broker" or "Worker stopped".
std::string tray_state_word(const Json& status);

}  // namespace kelo::gtk
