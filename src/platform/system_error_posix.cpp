#include <cstring>

#include "platform/system_error.hpp"

namespace kelo::platform {

std::string system_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

std::string error_code_text(const std::error_code& error) {
  // Both the system and the C library number their errors as errno here.
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return system_text(error.value());
  }
  return error.message();
}

}  // namespace kelo::platform
