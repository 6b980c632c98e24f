// Where this program and its files are on disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelo::platform {

// The value of an environment variable when it is set and valid UTF-8.
std::optional<std::string> environment_text(const char* name);

// The running program's executable file; empty when the system does not say. A file replaced
// while the program runs (an update) is named by its path, not read as deleted.
std::filesystem::path running_executable();

// The folder of the running executable.
std::filesystem::path executable_folder();

// The resource folder: the install's lib/kelo beside bin/, or else the executable's own folder
// (a program run from its build tree).
std::filesystem::path resource_folder();

// The home folder of the user this program runs as (HOME, else the password database; on
// Windows USERPROFILE, else the profile folder); nothing when the system does not say.
std::optional<std::filesystem::path> home_folder();

// This machine's name: COMPUTERNAME when set (nothing when it is not valid UTF-8), else the host
// name; nothing when neither is known.
std::optional<std::string> host_name();

}  // namespace kelo::platform
