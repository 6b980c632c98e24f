#include "platform/curl.hpp"
#include "platform/paths.hpp"

namespace kelo::platform {

// The curl Windows ships, by its full path in the system folder: never one that a folder on PATH,
// or the current folder, could put first.
std::string curl_program() {
  const auto root = environment_text("SystemRoot");
  return (root ? *root : std::string(R"(C:\Windows)")) + R"(\System32\curl.exe)";
}

}  // namespace kelo::platform
