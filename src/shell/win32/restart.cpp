#include "shell/win32/restart.hpp"

#include <windows.h>

#include "platform/system_error.hpp"

namespace kelo::win32 {

namespace {

// This process's environment block without the variables of `left_out`.
std::wstring environment_without(const std::vector<std::wstring>& left_out) {
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  if (strings == nullptr) return block;
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += ::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    bool kept = true;
    for (const auto& name : left_out) {
      if (text.size() > name.size() && text[name.size()] == L'=' &&
          ::CompareStringOrdinal(text.data(), static_cast<int>(name.size()), name.data(),
                                 static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
        kept = false;
      }
    }
    if (kept) block.append(text).push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(strings);
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

std::string start_again(const std::filesystem::path& program,
                        const std::vector<std::wstring>& left_out,
                        const std::function<void()>& before_exit) {
  if (program.empty()) return "the program's own path is not known";
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  std::wstring environment = environment_without(left_out);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                        &startup, &started)) {
    return platform::system_text(static_cast<int>(::GetLastError()));
  }
  if (before_exit) before_exit();
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  ::ExitProcess(0);
}

}  // namespace kelo::win32
