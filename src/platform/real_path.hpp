// Where a path really leads on this system's disks.
#pragma once

#include <filesystem>
#include <optional>

namespace kelo::platform {

// The path the system reaches through `full` (a path from the top of a disk): every link
// followed, "." and ".." taken as the system takes them (on Windows by their text, before any
// link; elsewhere after the links before them), and a part that does not exist yet resolved
// through its nearest existing parent. Nothing when the system cannot say where it leads: a path
// that is not full, a loop of links, a link or folder it may not read, and on Windows a link
// whose end does not exist yet.
std::optional<std::filesystem::path> real_path(const std::filesystem::path& full);

}  // namespace kelo::platform
