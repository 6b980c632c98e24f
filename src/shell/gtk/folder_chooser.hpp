// The desktop's own folder chooser, with the title it is given and no preset folder. It is shown
// without a nested main loop, so the program stays live while it is open.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kelo::gtk {

// UI thread only. `done` runs once on the UI thread: the chosen folder's path, or nothing when
// the person cancelled.
void choose_folder(const std::string& title, std::function<void(std::optional<std::string>)> done);

}  // namespace kelo::gtk
