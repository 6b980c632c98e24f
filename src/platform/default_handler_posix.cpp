#include <gio/gio.h>

#include "platform/default_handler.hpp"

namespace kelo::platform {

std::expected<void, std::string> open_with_default_handler(std::string_view uri) {
  const std::string text(uri);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
    std::string message = error != nullptr ? error->message : "no handler";
    if (error != nullptr) g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

}  // namespace kelo::platform
