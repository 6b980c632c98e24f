#include "platform/private_security_windows.hpp"

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace kelo::platform {

std::expected<PrivateSecurity, DWORD> PrivateSecurity::for_current_user() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return std::unexpected(::GetLastError());
  }
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
  const BOOL got = ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
  const DWORD token_error = ::GetLastError();
  ::CloseHandle(token);
  if (!got) return std::unexpected(token_error);
  wchar_t* sid_text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid_text)) {
    return std::unexpected(::GetLastError());
  }
  // Protected (P): nothing inherited; one entry: full access (FA) for this user's SID.
  const std::wstring text = std::wstring(L"D:P(A;;FA;;;") + sid_text + L")";
  ::LocalFree(sid_text);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    return std::unexpected(::GetLastError());
  }
  PrivateSecurity security;
  security.descriptor_.reset(descriptor);
  security.attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  return security;
}

DWORD PrivateSecurity::apply_to_file(HANDLE file) const {
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor_.get(), &present, &list, &defaulted)) {
    return ::GetLastError();
  }
  return ::SetSecurityInfo(file, SE_FILE_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                           nullptr, list, nullptr);
}

}  // namespace kelo::platform
