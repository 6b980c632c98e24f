#include "platform/terminal.hpp"

#include <unistd.h>

#include <asio/this_coro.hpp>
#include <filesystem>
#include <optional>

#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kelo::platform {

namespace {

constexpr const char* known_terminals[] = {"x-terminal-emulator", "gnome-terminal", "konsole",
                                           "xfce4-terminal", "xterm"};

// Runs the command line handed over as $1, then the person's shell, interactively.
constexpr const char* shell_script = "eval \"$1\"; exec \"${SHELL:-/bin/sh}\" -i";

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Where `name` is: itself when it has a slash, else the first executable of that name on PATH.
std::optional<std::string> locate(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    if (is_executable_file(name)) return name;
    return std::nullopt;
  }
  const auto path = environment_text("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const auto folder = path.substr(start, end - start);
    start = end + 1;
    // An empty entry would mean whatever folder this program happens to run in: skipped.
    if (folder.empty()) continue;
    const auto candidate = std::filesystem::path(folder) / name;
    if (is_executable_file(candidate)) return candidate.string();
  }
  return std::nullopt;
}

// $TERMINAL when set, then the known terminal programs, each to be looked up on PATH.
std::vector<std::string> terminal_candidates() {
  std::vector<std::string> names;
  if (auto chosen = environment_text("TERMINAL"); chosen && !chosen->empty()) {
    names.push_back(*chosen);
  }
  names.insert(names.end(), std::begin(known_terminals), std::end(known_terminals));
  return names;
}

// The argument vector that makes `terminal` (a path) run `command_line` and then the person's
// shell. The command line stays one argument; the shell script around it is fixed.
std::vector<std::string> terminal_argv(const std::string& terminal,
                                       const std::string& command_line) {
  const auto name = std::filesystem::path(terminal).filename().string();
  // gnome-terminal takes the command after "--", xfce4-terminal after "-x"; the others (and the
  // Debian x-terminal-emulator convention) after "-e".
  const char* run_flag = name == "gnome-terminal" ? "--" : name == "xfce4-terminal" ? "-x" : "-e";
  return {terminal, run_flag, "/bin/sh", "-c", shell_script, "sh", command_line};
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> open_terminal(std::string command_line) {
  std::optional<std::string> terminal;
  for (const auto& name : terminal_candidates()) {
    if ((terminal = locate(name))) break;
  }
  if (!terminal) {
    co_return std::unexpected(
        "no terminal program was found (set TERMINAL, or install x-terminal-emulator, "
        "gnome-terminal, konsole, xfce4-terminal or xterm)");
  }
  auto executor = co_await asio::this_coro::executor;
  auto child = ChildProcess::spawn(executor, terminal_argv(*terminal, command_line));
  if (!child) co_return std::unexpected(child.error());
  collect_in_background(executor, std::move(*child));
  co_return std::expected<void, std::string>{};
}

}  // namespace kelo::platform
