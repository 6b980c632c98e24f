#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "platform/paths.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

namespace {

// The environment's own wide value; nothing when the variable is not set.
std::optional<std::wstring> environment_wide(const wchar_t* name) {
  for (DWORD size = 256;;) {
    std::wstring value(size, L'\0');
    ::SetLastError(ERROR_SUCCESS);
    const DWORD got = ::GetEnvironmentVariableW(name, value.data(), size);
    if (got == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (got < size) {
      value.resize(got);
      return value;
    }
    size = got;
  }
}

// UTF-8 of wide text that is valid UTF-16 (no lone surrogate); nothing otherwise.
std::optional<std::string> strict_narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr) == 0) {
    return std::nullopt;
  }
  return narrow(text);
}

}  // namespace

std::optional<std::string> environment_text(const char* name) {
  const auto value = environment_wide(widen(name).c_str());
  if (!value) return std::nullopt;
  return strict_narrow(*value);
}

fs::path running_executable() {
  for (DWORD size = MAX_PATH;; size *= 2) {
    std::wstring path(size, L'\0');
    const DWORD got = ::GetModuleFileNameW(nullptr, path.data(), size);
    if (got == 0) return {};
    if (got < size) {
      path.resize(got);
      return fs::path(path);
    }
    if (size > 32768) return {};
  }
}

fs::path executable_folder() {
  const auto exe = running_executable();
  std::error_code error;
  if (exe.empty()) return fs::current_path(error);
  return exe.parent_path();
}

// A Windows install keeps its resources (runtime\node.exe and the worker) beside the program.
fs::path resource_folder() {
  return executable_folder();
}

std::optional<fs::path> home_folder() {
  // A folder whose name is not text (a lone surrogate) is no folder this program can name.
  const auto usable = [](const std::wstring& home) {
    return fs::path(home).is_absolute() && strict_narrow(home).has_value();
  };
  if (const auto home = environment_wide(L"USERPROFILE"); home && usable(*home)) {
    return fs::path(*home);
  }
  wchar_t profile[MAX_PATH] = {};
  if (::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile) == S_OK &&
      usable(profile)) {
    return fs::path(profile);
  }
  return std::nullopt;
}

std::optional<std::string> host_name() {
  // Set, it is the answer: text that is not valid gives no name rather than another one.
  if (const auto name = environment_wide(L"COMPUTERNAME")) return strict_narrow(*name);
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(buffer, &size) || size == 0) return std::nullopt;
  return strict_narrow(std::wstring(buffer, size));
}

}  // namespace kelo::platform
