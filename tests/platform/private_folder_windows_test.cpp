// Private folders on Windows: made, checked and closed through their access lists, so that this
// user alone may enter, whatever the folder allowed before.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "common/temp_folder.hpp"
#include "common/wine.hpp"
#include "platform/private_folder.hpp"

namespace kelo::platform {
namespace {

namespace fs = std::filesystem;

// Wine keeps no access list on a file: it reports one made from the file's Unix mode and takes a
// new one without keeping it.
constexpr const char* wine_keeps_no_lists =
    "Wine keeps no access lists on files (it reports one made from the file's Unix mode)";

// The folder's access list in the system's text form ("D:P(A;;FA;;;S-1-5-21-…)").
std::wstring access_list(const fs::path& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"(unreadable)";
  }
  wchar_t* text = nullptr;
  ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
  std::wstring sddl = text ? text : L"(none)";
  ::LocalFree(text);
  ::LocalFree(descriptor);
  return sddl;
}

// Opens `folder` to everyone, as a folder left behind by another program might be.
void open_to_everyone(const fs::path& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
  ASSERT_EQ(::SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, list, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  ::LocalFree(descriptor);
}

TEST(PrivateFolderOnWindows, AMadeFolderLetsThisUserAloneIn) {
  test::TempFolder temp;
  if (kelo::test::under_wine()) GTEST_SKIP() << wine_keeps_no_lists;
  const auto folder = temp / "home";
  ASSERT_TRUE(make_private_folder(folder));
  EXPECT_EQ(not_private(folder), std::nullopt);
  const auto sddl = access_list(folder);
  EXPECT_TRUE(sddl.starts_with(L"D:P"))
      << std::string(sddl.begin(), sddl.end());      // nothing inherited
  EXPECT_EQ(sddl.find(L"WD"), std::wstring::npos);   // never Everyone
  EXPECT_EQ(sddl.find(L"(A;"), sddl.rfind(L"(A;"));  // one entry
}

TEST(PrivateFolderOnWindows, AFolderOpenToEveryoneIsNotPrivateUntilClosed) {
  test::TempFolder temp;
  const auto folder = temp / "home";
  if (kelo::test::under_wine()) GTEST_SKIP() << wine_keeps_no_lists;
  fs::create_directory(folder);
  open_to_everyone(folder);
  EXPECT_NE(not_private(folder), std::nullopt);
  EXPECT_EQ(close_own_folder(folder), FolderOwner::this_user);
  EXPECT_EQ(not_private(folder), std::nullopt);
  EXPECT_EQ(access_list(folder).find(L"WD"), std::wstring::npos);
}

TEST(PrivateFolderOnWindows, NothingButAFolderIsClosed) {
  test::TempFolder temp;
  test::write_file(temp / "file", "x");
  EXPECT_EQ(close_own_folder(temp / "file"), FolderOwner::no_folder);
  EXPECT_EQ(close_own_folder(temp / "missing"), FolderOwner::no_folder);
  EXPECT_NE(not_private(temp / "file"), std::nullopt);
}

}  // namespace
}  // namespace kelo::platform
