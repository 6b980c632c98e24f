// The command line Windows hands a program: one string that the program's C runtime splits back
// into arguments. Kept apart from the Windows code so every system's tests check the quoting.
#pragma once

#include <string>
#include <vector>

namespace kelo::platform {

// Joins `argv` so that CommandLineToArgvW (and the C runtime's own parser) gives back exactly
// `argv`: an argument with a space, a tab, a quote or nothing in it is quoted, a quote inside is
// escaped with a backslash, and the backslashes before a quote (or before the closing quote) are
// doubled. The program's name, which those parsers read without escapes, is quoted as it is.
std::string windows_command_line(const std::vector<std::string>& argv);

}  // namespace kelo::platform
