// `kelo:` links opened anywhere on this computer start this program with the link as its one
// argument: the per-user registration under HKCU\Software\Classes\kelo, written at every start
// so it always names the program that runs now.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::win32 {

inline constexpr const wchar_t* link_scheme_key = L"Software\\Classes\\kelo";

// Registers `program` for this user; the error is the system's text.
std::expected<void, std::string> register_link_scheme(const std::filesystem::path& program);

}  // namespace kelo::win32
