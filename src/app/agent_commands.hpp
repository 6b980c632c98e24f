// Commands that help with the agent tools on this machine: a terminal that signs a tool in or
// installs it, the guidance for letting agents drive Chrome, and opening outside links.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"
#include "support/command_table.hpp"

namespace kelo {

// The arguments of `sign_in` and `install_cli`: the runtime's id.
struct RuntimeArgs {
  std::string runtime;
  static constexpr auto fields() { return std::tuple{field("runtime", &RuntimeArgs::runtime)}; }
};

// Opens a terminal running a fixed command line; the error is the system's description.
using TerminalLauncher =
    std::function<asio::awaitable<std::expected<void, std::string>>(std::string command_line)>;

// The fixed command lines by runtime id (exact, case-sensitive); nothing when there is none.
std::optional<std::string_view> sign_in_command(std::string_view runtime);
std::optional<std::string_view> install_command(std::string_view runtime);

// Registers `sign_in`, `install_cli`, `open_chrome_debugging` and `open_url`. Without a
// launcher the desktop's terminal is used.
void add_agent_commands(CommandTable& table, Shell& shell, TerminalLauncher launch_terminal = {});

}  // namespace kelo
