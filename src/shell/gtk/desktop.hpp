// Handing things to the desktop: links to the default handler, and the program's restart.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelo::gtk {

// Opens `uri` with the desktop's default handler; the error is the system's text.
std::expected<void, std::string> open_with_default_handler(std::string_view uri);

// Replaces this process with `executable`, started with no arguments. Returns only on failure,
// with the system's text.
std::string restart_as(const std::filesystem::path& executable);

}  // namespace kelo::gtk
