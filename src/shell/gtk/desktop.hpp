// The program's restart, as the desktop shell does it.
#pragma once

#include <filesystem>
#include <string>

namespace kelo::gtk {

// Replaces this process with `executable`, started with no arguments. Returns only on failure,
// with the system's text.
std::string restart_as(const std::filesystem::path& executable);

}  // namespace kelo::gtk
