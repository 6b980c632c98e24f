#include "platform/curl.hpp"

namespace kelo::platform {

// The system's curl, found on PATH.
std::string curl_program() {
  return "curl";
}

}  // namespace kelo::platform
