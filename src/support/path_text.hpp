// Paths and UTF-8 text, both ways. Every string this program holds is UTF-8; a path's own
// string() is in the system's narrow encoding, which on Windows is a code page, so paths are
// made from text and turned into text here and nowhere else.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelo {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kelo
