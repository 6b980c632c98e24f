// `home_folder`: the person's own home folder, the one this program runs under, so the page
// shortens that folder alone to "~" and never another user's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/command_table.hpp"

namespace kelo {

inline constexpr std::string_view no_home_folder =
    "This computer doesn't say which folder is your home.";

// The folder as the page gets it: its text without a trailing separator. Nothing for no folder,
// or for the top of a disk, which is no home to shorten.
std::optional<std::string> home_folder_text(const std::optional<std::filesystem::path>& home);

// Registers `home_folder`, which answers with that text or fails with `no_home_folder`.
void add_home_folder_command(CommandTable& table);

}  // namespace kelo
