#include "shell/gtk/desktop.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelo::gtk {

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
