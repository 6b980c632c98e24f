// Opening a terminal window for the person: the terminal program runs a fixed command line in the
// shell, then leaves an interactive shell open so its output can be read and its prompts answered.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <vector>

namespace kelo::platform {

// The terminal programs tried in order: $TERMINAL when set, then x-terminal-emulator,
// gnome-terminal, konsole, xfce4-terminal and xterm, each looked up on PATH.
std::vector<std::string> terminal_candidates();

// The argument vector that makes `terminal` (a path) run `command_line` and then the person's
// shell. The command line stays one argument; the shell script around it is fixed.
std::vector<std::string> terminal_argv(const std::string& terminal,
                                       const std::string& command_line);

// Starts the first terminal program found with `command_line`, and returns once it started; its
// end is collected in the background and nothing is learned about the command's outcome. The
// error is the system's description of why no terminal could be started.
asio::awaitable<std::expected<void, std::string>> open_terminal(std::string command_line);

}  // namespace kelo::platform
