#include <windows.h>

#include "platform/private_security_windows.hpp"
#include "platform/synced_file.hpp"
#include "platform/system_error.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> last_error() {
  return std::unexpected(system_text(static_cast<int>(::GetLastError())));
}

bool write_whole(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) return false;
    content.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_whole_file(const fs::path& file) {
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::optional<std::string>();
    }
    return std::unexpected(system_text(static_cast<int>(error)));
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(handle);
      return std::unexpected(system_text(static_cast<int>(error)));
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  ::CloseHandle(handle);
  return std::optional<std::string>(std::move(content));
}

std::expected<void, std::string> write_synced(const fs::path& file, std::string_view content) {
  // Never through a link: a reparse point at the name is refused rather than followed.
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return std::unexpected(system_text(ERROR_CANT_ACCESS_FILE));
  }
  auto security = PrivateSecurity::for_current_user();
  if (!security) return std::unexpected(system_text(static_cast<int>(security.error())));
  const HANDLE handle = ::CreateFileW(
      file.c_str(), GENERIC_WRITE | WRITE_DAC, 0, security->attributes(), CREATE_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  // A file left at this name keeps its access list when emptied: narrow it before writing.
  DWORD error = security->apply_to_file(handle);
  if (error == ERROR_SUCCESS && !(write_whole(handle, content) && ::FlushFileBuffers(handle))) {
    error = ::GetLastError();
  }
  ::CloseHandle(handle);
  if (error != ERROR_SUCCESS) {
    ::DeleteFileW(file.c_str());
    return std::unexpected(system_text(static_cast<int>(error)));
  }
  return {};
}

std::expected<void, std::string> rename_synced(const fs::path& from, const fs::path& to) {
  // Write-through: the call returns once the rename is on disk.
  if (!::MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_error();
  }
  return {};
}

struct PrivateOutput::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
};

std::expected<PrivateOutput, std::string> PrivateOutput::create(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return std::unexpected(system_text(ERROR_CANT_ACCESS_FILE));
  }
  auto security = PrivateSecurity::for_current_user();
  if (!security) return std::unexpected(system_text(static_cast<int>(security.error())));
  auto handle = std::make_unique<Handle>();
  handle->file =
      ::CreateFileW(file.c_str(), GENERIC_WRITE | WRITE_DAC, 0, security->attributes(),
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle->file == INVALID_HANDLE_VALUE) return last_error();
  if (const DWORD error = security->apply_to_file(handle->file); error != ERROR_SUCCESS) {
    return std::unexpected(system_text(static_cast<int>(error)));
  }
  return PrivateOutput(std::move(handle));
}

PrivateOutput::PrivateOutput(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
PrivateOutput::PrivateOutput(PrivateOutput&& other) noexcept = default;
PrivateOutput& PrivateOutput::operator=(PrivateOutput&& other) noexcept = default;
PrivateOutput::~PrivateOutput() = default;

std::expected<void, std::string> PrivateOutput::write(std::string_view bytes) {
  if (!write_whole(handle_->file, bytes)) return last_error();
  return {};
}

}  // namespace kelo::platform
