#include <windows.h>

#include <random>

#include "platform/atomic_file.hpp"
#include "platform/private_security_windows.hpp"
#include "platform/synced_file.hpp"
#include "platform/system_error.hpp"

namespace kelo::platform {

namespace {

std::wstring temporary_name(const std::filesystem::path& target) {
  std::random_device random;
  return L"." + target.filename().wstring() + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) +
         L"-" + std::to_wstring(random());
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view content) {
  auto folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const auto temporary = folder / temporary_name(target);
  auto security = PrivateSecurity::for_current_user();
  if (!security) return std::unexpected(system_text(static_cast<int>(security.error())));
  // Private from its creation, whatever the access list of the file it replaces.
  const HANDLE handle =
      ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, security->attributes(), CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  }
  bool written = true;
  std::string_view rest = content;
  while (written && !rest.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
    DWORD done = 0;
    written = ::WriteFile(handle, rest.data(), chunk, &done, nullptr);
    rest.remove_prefix(done);
  }
  written = written && ::FlushFileBuffers(handle);
  const DWORD error = written ? ERROR_SUCCESS : ::GetLastError();
  ::CloseHandle(handle);
  if (!written) {
    ::DeleteFileW(temporary.c_str());
    return std::unexpected(system_text(static_cast<int>(error)));
  }
  auto renamed = rename_synced(temporary, target);
  if (!renamed) ::DeleteFileW(temporary.c_str());
  return renamed;
}

}  // namespace kelo::platform
