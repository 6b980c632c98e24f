#include "shell/gtk/desktop.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelo::gtk {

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

std::string restart_as(const std::filesystem::path& executable) {
  if (executable.empty()) return "the program's own file is unknown";
  const std::string program = executable.string();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // Every descriptor the program holds is close-on-exec, so the new process takes the
  // single-instance lock afresh.
  ::execv(program.c_str(), argv);
  return std::strerror(errno);
}

}  // namespace kelo::gtk
