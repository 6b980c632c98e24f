#include <windows.h>

#include <random>

#include "platform/folder_swap.hpp"
#include "platform/system_error.hpp"

// Windows has no call that swaps two paths in one step: exchange_paths() belongs to the Linux
// install's folder swap and is not part of this build.

namespace kelo::platform {

std::expected<void, std::string> rename_over(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::unexpected(system_text(static_cast<int>(::GetLastError())));
  }
  return {};
}

// Flushing a whole volume needs an administrator; each file this program writes is flushed as
// it is written (write-through), so what is left to do is the folder entries, done per folder.
std::expected<void, std::string> flush_file_system(const std::filesystem::path& path) {
  flush_folder(path);
  return {};
}

bool may_change_folder(const std::filesystem::path& folder) {
  // Asked the way it will be done: create and remove an entry.
  std::random_device random;
  const auto probe = folder / (L".kelo-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                               std::to_wstring(random()));
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

void flush_folder(const std::filesystem::path& folder) {
  // A folder opens only with backup semantics; its entries are flushed like a file's data.
  const HANDLE handle = ::CreateFileW(folder.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(handle);
  ::CloseHandle(handle);
}

}  // namespace kelo::platform
