#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::platform {

std::string system_text(int error) {
  wchar_t* message = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = size > 0 ? narrow(std::wstring_view(message, size)) : "Unknown error";
  if (message) ::LocalFree(message);
  // The system's messages end with a full stop and a line break.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text + " (os error " + std::to_string(error) + ")";
}

std::string error_code_text(const std::error_code& error) {
  if (error.category() == std::system_category()) return system_text(error.value());
  return error.message();
}

}  // namespace kelo::platform
