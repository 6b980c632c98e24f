#include <cstring>

#include "platform/system_error.hpp"

namespace kelo::platform {

std::string system_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace kelo::platform
