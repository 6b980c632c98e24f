// The system's own wording of an error number, as other tools print it.
#pragma once

#include <cstring>
#include <string>

namespace kelo::platform {

inline std::string system_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace kelo::platform
