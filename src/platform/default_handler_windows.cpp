#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/default_handler.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::platform {

namespace {

std::expected<void, std::string> shell_open(std::string_view file, std::string_view parameters) {
  const std::wstring target = widen(file);
  const std::wstring rest = widen(parameters);
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof open;
  // The call returns once the handler has been started: this program may end right after it.
  open.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  open.lpVerb = nullptr;  // the default verb
  open.lpFile = target.c_str();
  open.lpParameters = rest.empty() ? nullptr : rest.c_str();
  open.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&open)) {
    return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view uri) {
  return shell_open(uri, {});
}

std::expected<void, std::string> open_program(std::string_view program,
                                              std::string_view parameters) {
  return shell_open(program, parameters);
}

}  // namespace kelo::platform
