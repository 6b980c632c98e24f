// Opening a terminal window for the person: it runs a fixed command line, then stays open with an
// interactive shell so the command's output can be read and its prompts answered.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <string>

namespace kelo::platform {

// Starts a terminal window running `command_line`, and returns once it started; its end is
// collected in the background and nothing is learned about the command's outcome. The error is
// the system's description of why no terminal could be started.
//   Linux: the first terminal program found ($TERMINAL, then x-terminal-emulator, gnome-terminal,
//   konsole, xfce4-terminal and xterm on PATH) runs the line in /bin/sh, then the person's shell.
//   Windows: the system's cmd.exe is started with "/C", "start", an empty title, "cmd", "/K" and
//   the line: a new console window whose command processor runs the line and stays open.
asio::awaitable<std::expected<void, std::string>> open_terminal(std::string command_line);

}  // namespace kelo::platform
