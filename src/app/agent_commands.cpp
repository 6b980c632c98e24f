/*
 * Turns a runtime id from the page into one of the command lines written here and runs it in a
 * terminal. The page's text is only compared with the table, never joined to a command line.
 * Handlers look the id up, hand a copy of the line to the launcher and answer null when it
 * succeeds, or a sentence saying why not.
 */
#include "app/agent_commands.hpp"

#include "app/open_url_command.hpp"
#include "platform/terminal.hpp"
#include "support/command_args.hpp"

namespace kelo {

namespace {

struct RuntimeCommands {
  std::string_view runtime;
  std::string_view sign_in;
  std::string_view install;
};

constexpr RuntimeCommands runtime_commands[] = {
    {"claude-code", "claude auth login", "npm install -g @anthropic-ai/claude-code"},
    {"codex", "codex login", "npm install -g @openai/codex"},
};

// Where Ollama's own installer is offered.
constexpr std::string_view ollama_download_host = "ollama.com";

// The pointer leads into a constant array that lives as long as the program, so callers may return
// views taken from the entry.
const RuntimeCommands* find(std::string_view runtime) {
  for (const auto& entry : runtime_commands) {
    if (entry.runtime == runtime) return &entry;
  }
  return nullptr;
}

// The launcher is held by reference across the wait, so it must outlive this coroutine; the line
// is moved in and owned here.
asio::awaitable<Reply> run_in_terminal(const TerminalLauncher& launch, std::string line) {
  const auto opened = co_await launch(std::move(line));
  if (!opened) co_return std::unexpected("Couldn't open a terminal: " + opened.error());
  co_return nullptr;
}

}  // namespace

std::optional<std::string_view> sign_in_command(std::string_view runtime) {
  const auto* entry = find(runtime);
  if (entry == nullptr) return std::nullopt;
  return entry->sign_in;
}

std::optional<std::string_view> install_command(std::string_view runtime) {
  const auto* entry = find(runtime);
  if (entry == nullptr) return std::nullopt;
  return entry->install;
}

void add_agent_commands(CommandTable& table, Shell& shell, TerminalLauncher launch_terminal) {
  // Must come before the handlers below copy the launcher: calling an empty std::function throws.
  if (!launch_terminal) launch_terminal = platform::open_terminal;

  table.add<RuntimeArgs>("sign_in", [launch_terminal](RuntimeArgs args) -> asio::awaitable<Reply> {
    const auto line = sign_in_command(args.runtime);
    if (!line) co_return std::unexpected("There is no sign-in command for that one.");
    co_return co_await run_in_terminal(launch_terminal, std::string(*line));
  });

  table.add<RuntimeArgs>(
      "install_cli", [launch_terminal](RuntimeArgs args) -> asio::awaitable<Reply> {
        // Answered before the lookup, since "ollama" has no row and would otherwise get the
        // general sentence below.
        if (args.runtime == "ollama") {
          co_return std::unexpected(
              "Installing Ollama from here isn't supported on this platform yet \u2014 " +
              std::string(ollama_download_host) + " has the download.");
        }
        const auto line = install_command(args.runtime);
        if (!line) co_return std::unexpected("There is no install command for that one.");
        co_return co_await run_in_terminal(launch_terminal, std::string(*line));
      });

  // Opens nothing itself: the guidance reaches the page as the error text.
  table.add("open_chrome_debugging", [](Json) -> asio::awaitable<Reply> {
    co_return std::unexpected("Open chrome://inspect/#remote-debugging in Chrome to turn it on.");
  });

  add_open_url_command(table, shell);
}

}  // namespace kelo
