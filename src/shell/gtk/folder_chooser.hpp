// The desktop's own folder chooser, titled "Choose the folder Kelo may work in", with no preset
// folder. It is shown without a nested main loop, so the program stays live while it is open.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kelo::gtk {

inline constexpr std::string_view folder_chooser_title = "Choose the folder Kelo may work in";

// UI thread only. `done` runs once on the UI thread: the chosen folder's path, or nothing when
// the person cancelled.
void choose_folder(std::function<void(std::optional<std::string>)> done);

}  // namespace kelo::gtk
