// The `kelo:` registration for this user, read back from the registry (Wine keeps it, though its
// shell does not dispatch links from HKCU's classes).
#include "shell/win32/link_scheme.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace kelo::win32::test {
namespace {

std::wstring read_text(const std::wstring& subkey, const wchar_t* name) {
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  ::RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(),
                 &size);
  value.resize(::wcsnlen(value.c_str(), value.size()));
  return value;
}

TEST(LinkScheme, RegistersThisProgramForKeloLinksWithTheLinkAsItsOneArgument) {
  const std::wstring key = link_scheme_key;
  ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  const std::filesystem::path first = LR"(C:\Program Files\Old Kelo\kelo.exe)";
  const std::filesystem::path program = LR"(C:\Users\Someone\AppData\Local\Programs\Kelo\kelo.exe)";
  ASSERT_TRUE(register_link_scheme(first));
  // Every start writes it again, so it names the program that runs now.
  ASSERT_TRUE(register_link_scheme(program));
  EXPECT_EQ(read_text(key, nullptr), L"URL:kelo protocol");
  EXPECT_EQ(read_text(key, L"URL Protocol"), L"");
  EXPECT_EQ(read_text(key + L"\\shell\\open\\command", nullptr),
            L"\"" + program.wstring() + L"\" \"%1\"");
  EXPECT_EQ(read_text(key + L"\\DefaultIcon", nullptr), L"\"" + program.wstring() + L"\",0");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
}  // namespace kelo::win32::test
