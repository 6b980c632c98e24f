#include "shell/win32/link_scheme.hpp"

#include <windows.h>

#include "platform/system_error.hpp"

namespace kelo::win32 {

namespace {

std::expected<void, std::string> set_text(HKEY key, const wchar_t* subkey, const wchar_t* name,
                                          const std::wstring& value) {
  const LSTATUS written =
      ::RegSetKeyValueW(key, subkey, name, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (written != ERROR_SUCCESS) {
    return std::unexpected(platform::system_text(static_cast<int>(written)));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> register_link_scheme(const std::filesystem::path& program) {
  HKEY key = nullptr;
  const LSTATUS opened =
      ::RegCreateKeyExW(HKEY_CURRENT_USER, link_scheme_key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key, nullptr);
  if (opened != ERROR_SUCCESS) {
    return std::unexpected(platform::system_text(static_cast<int>(opened)));
  }
  const std::wstring quoted = L"\"" + program.wstring() + L"\"";
  // The link is one argument, quoted, whatever it holds; the program takes nothing else.
  auto result = set_text(key, nullptr, nullptr, L"URL:kelo protocol");
  if (result) result = set_text(key, nullptr, L"URL Protocol", L"");
  if (result) result = set_text(key, L"DefaultIcon", nullptr, quoted + L",0");
  if (result) result = set_text(key, L"shell\\open\\command", nullptr, quoted + L" \"%1\"");
  ::RegCloseKey(key);
  return result;
}

}  // namespace kelo::win32
