// The system this build is for, in the one word the status record and the update server use.
#pragma once

#include <string_view>

namespace kelo {

#if defined(_WIN32)
inline constexpr std::string_view build_system = "windows";
// What a program's file name ends with ("runtime\node.exe").
inline constexpr std::string_view program_suffix = ".exe";
#elif defined(__linux__)
inline constexpr std::string_view build_system = "linux";
inline constexpr std::string_view program_suffix = "";
#else
#error "unknown system: name it for the status record and the update server"
#endif

}  // namespace kelo
