#include <windows.h>

#include <asio/this_coro.hpp>

#include "platform/process.hpp"
#include "platform/system_error.hpp"
#include "platform/terminal.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::platform {

namespace {

// The system's own command processor, never a cmd.exe found on PATH or in the working folder.
std::expected<std::string, std::string> command_processor() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  }
  return narrow(std::wstring(folder, length) + L"\\cmd.exe");
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> open_terminal(std::string command_line) {
  auto cmd = command_processor();
  if (!cmd) co_return std::unexpected(cmd.error());
  // "start" opens the new console window; its command processor runs the line and, with /K,
  // stays open for the person once the line has ended.
  const std::vector<std::string> argv = {*cmd, "/C", "start", "", "cmd", "/K", command_line};
  auto executor = co_await asio::this_coro::executor;
  auto child = ChildProcess::spawn(executor, argv, SpawnOptions{.shown = true});
  if (!child) co_return std::unexpected(child.error());
  collect_in_background(executor, std::move(*child));
  co_return std::expected<void, std::string>{};
}

}  // namespace kelo::platform
