#include "platform/private_security_windows.hpp"

#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>

#include <string>

namespace kelo::platform {

std::expected<std::wstring, DWORD> current_user_sid() {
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
  std::wstring sid(sid_text);
  ::LocalFree(sid_text);
  return sid;
}

std::expected<std::wstring, long> unguessable_part() {
  unsigned char bytes[16];
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) return std::unexpected(static_cast<long>(status));
  constexpr wchar_t digits[] = L"0123456789abcdef";
  std::wstring text;
  for (const unsigned char byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0xF]);
  }
  return text;
}

std::expected<PrivateSecurity, DWORD> PrivateSecurity::for_current_user() {
  const auto sid = current_user_sid();
  if (!sid) return std::unexpected(sid.error());
  // Protected (P): nothing inherited; one entry: full access (FA) for this user's SID.
  const std::wstring text = L"D:P(A;;FA;;;" + *sid + L")";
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
