// Kelo on Windows from start to end, in the order the program comes alive: single instance,
// the private folders and the log file, the Kelo home, the approval pipe's name, the `kelo:`
// registration, the shell with its page, then the core and its background tasks; the UI loop
// runs until the tray's "Quit". A launch that finds Kelo running hands its arguments over and
// ends with code 0. When the page cannot be made, nothing else starts: the failure is logged,
// told in a message box, and the program ends non-zero.
#pragma once

#include <string>
#include <vector>

#include "shell/win32/build_failure.hpp"
#include "shell/win32/win32_shell.hpp"

namespace kelo::win32 {

struct ProgramParts {
  PageHostFactory make_page;
};

// This launch's arguments as the system gave them (UTF-16, turned into UTF-8), without the
// program's own name.
std::vector<std::string> launch_arguments();

// `arguments` leaves the program's own name out. Answers the exit code.
int run_program(const std::vector<std::string>& arguments, ProgramParts parts);

}  // namespace kelo::win32
