// Folders named absolutely as this system writes them, for rules whose roots must be real
// absolute folders: "/srv/work" on Linux is "C:\srv\work" on Windows.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kelo::test {

// `posix` ("/srv/work") as this system writes it.
inline std::string system_folder(std::string_view posix) {
#ifdef _WIN32
  std::string folder = "C:" + std::string(posix);
  std::ranges::replace(folder, '/', '\\');
  return folder;
#else
  return std::string(posix);
#endif
}

// An absolute folder as only the other system writes it, which this one refuses.
inline std::string other_system_folder() {
#ifdef _WIN32
  return "/Work";
#else
  return R"(C:\Work)";
#endif
}

}  // namespace kelo::test
