// Start at login on Windows: a value named after the program under this user's Run key
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run), holding the program's quoted path.
// Windows starts it at login unless the person switched it off in the Startup settings, which
// mark it under Explorer\StartupApproved\Run.
#include <windows.h>

#include "kelo/settings.hpp"
#include "platform/login_item.hpp"
#include "platform/paths.hpp"
#include "platform/system_error.hpp"
#include "support/path_text.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* run_key = LR"(Software\Microsoft\Windows\CurrentVersion\Run)";
constexpr const wchar_t* approved_key =
    LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)";

std::wstring value_name(const LoginItem& item) {
  return item.entry.filename().wstring();
}

std::wstring command_of(const LoginItem& item) {
  return L"\"" + item.program.wstring() + L"\"";
}

std::unexpected<std::string> failure(LSTATUS status) {
  return std::unexpected(system_text(static_cast<int>(status)));
}

// The Startup settings switch an entry off by writing a value whose first byte is odd.
bool switched_off(const std::wstring& name) {
  unsigned char data[12] = {};
  DWORD size = sizeof data;
  const LSTATUS read = ::RegGetValueW(HKEY_CURRENT_USER, approved_key, name.c_str(),
                                      RRF_RT_REG_BINARY, nullptr, data, &size);
  return read == ERROR_SUCCESS && size > 0 && (data[0] & 1) != 0;
}

}  // namespace

std::expected<LoginItem, std::string> this_login_item() {
  const auto program = running_executable();
  if (program.empty()) return std::unexpected("the program's own path is not known");
  return LoginItem{
      fs::path(LR"(HKEY_CURRENT_USER\)") / run_key / path_from_utf8(settings::product_name),
      program};
}

std::expected<bool, std::string> login_item_enabled(const LoginItem& item) {
  const auto name = value_name(item);
  DWORD size = 0;
  LSTATUS read = ::RegGetValueW(HKEY_CURRENT_USER, run_key, name.c_str(), RRF_RT_REG_SZ, nullptr,
                                nullptr, &size);
  if (read == ERROR_FILE_NOT_FOUND) return false;
  if (read != ERROR_SUCCESS) return failure(read);
  std::wstring value(size / sizeof(wchar_t), L'\0');
  read = ::RegGetValueW(HKEY_CURRENT_USER, run_key, name.c_str(), RRF_RT_REG_SZ, nullptr,
                        value.data(), &size);
  if (read != ERROR_SUCCESS) return failure(read);
  value.resize(::wcsnlen(value.c_str(), value.size()));
  return ::CompareStringOrdinal(value.c_str(), -1, command_of(item).c_str(), -1, TRUE) ==
             CSTR_EQUAL &&
         !switched_off(name);
}

std::expected<void, std::string> enable_login_item(const LoginItem& item) {
  const auto name = value_name(item);
  const auto command = command_of(item);
  const LSTATUS written =
      ::RegSetKeyValueW(HKEY_CURRENT_USER, run_key, name.c_str(), REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  if (written != ERROR_SUCCESS) return failure(written);
  // Asked to start at login, it is no longer switched off.
  ::RegDeleteKeyValueW(HKEY_CURRENT_USER, approved_key, name.c_str());
  return {};
}

std::expected<void, std::string> disable_login_item(const LoginItem& item) {
  const LSTATUS removed =
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, value_name(item).c_str());
  if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) return failure(removed);
  return {};
}

}  // namespace kelo::platform
