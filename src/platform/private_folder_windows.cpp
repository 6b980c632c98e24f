#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "platform/private_folder.hpp"
#include "platform/private_security_windows.hpp"
#include "platform/system_error.hpp"
#include "support/path_text.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

namespace {

struct LocalMemory {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

std::unique_ptr<unsigned char[]> current_user() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
  const BOOL got = ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
  ::CloseHandle(token);
  return got ? std::move(buffer) : nullptr;
}

PSID sid_of(const std::unique_ptr<unsigned char[]>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid;
}

struct FolderFacts {
  bool folder = false;
  bool link = false;
  bool owned_by_this_user = false;
  bool others_allowed = false;  // an entry of its access list lets someone else in
};

// What the folder at `path` is and who may enter it; the error is the system's error code, with
// ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND meaning nothing is there.
std::expected<FolderFacts, DWORD> facts_of(const fs::path& path, bool follow_links) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(::GetLastError());
  FolderFacts facts;
  facts.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  facts.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!facts.folder || (facts.link && !follow_links)) return facts;
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                             &owner, nullptr, &list, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) return std::unexpected(read);
  std::unique_ptr<void, LocalMemory> held(descriptor);
  const auto user = current_user();
  if (!user) return std::unexpected(::GetLastError());
  facts.owned_by_this_user = owner != nullptr && ::EqualSid(owner, sid_of(user));
  // No access list at all lets everyone in.
  facts.others_allowed = list == nullptr;
  for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(list, i, &entry)) continue;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID who = const_cast<DWORD*>(&allowed->SidStart);
    if (!::EqualSid(who, sid_of(user))) facts.others_allowed = true;
  }
  return facts;
}

}  // namespace

std::optional<std::string> not_private(const fs::path& folder) {
  const auto facts = facts_of(folder, false);
  if (!facts) {
    return "could not read " + utf8_of(folder) + ": " +
           system_text(static_cast<int>(facts.error()));
  }
  if (!facts->folder || facts->link || !facts->owned_by_this_user || facts->others_allowed) {
    return utf8_of(folder) + " is not a private folder of this user";
  }
  return std::nullopt;
}

std::expected<void, std::string> make_private_folder(const fs::path& folder) {
  auto security = PrivateSecurity::for_current_user();
  if (!security) {
    return std::unexpected("could not create " + utf8_of(folder) + ": " +
                           system_text(static_cast<int>(security.error())));
  }
  if (!::CreateDirectoryW(folder.c_str(), security->attributes()) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return std::unexpected("could not create " + utf8_of(folder) + ": " +
                           system_text(static_cast<int>(::GetLastError())));
  }
  if (auto why = not_private(folder)) return std::unexpected(std::move(*why));
  return {};
}

std::expected<FolderOwner, std::string> close_own_folder(const fs::path& folder) {
  const auto facts = facts_of(folder, true);
  if (!facts) {
    if (facts.error() == ERROR_FILE_NOT_FOUND || facts.error() == ERROR_PATH_NOT_FOUND) {
      return FolderOwner::no_folder;
    }
    return std::unexpected(system_text(static_cast<int>(facts.error())));
  }
  if (!facts->folder) return FolderOwner::no_folder;
  if (!facts->owned_by_this_user) return FolderOwner::another_user;
  if (!facts->others_allowed) return FolderOwner::this_user;
  auto security = PrivateSecurity::for_current_user();
  if (!security) return std::unexpected(system_text(static_cast<int>(security.error())));
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  ::GetSecurityDescriptorDacl(security->attributes()->lpSecurityDescriptor, &present, &list,
                              &defaulted);
  const DWORD set =
      ::SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr);
  if (set != ERROR_SUCCESS) return std::unexpected(system_text(static_cast<int>(set)));
  return FolderOwner::this_user;
}

}  // namespace kelo::platform
