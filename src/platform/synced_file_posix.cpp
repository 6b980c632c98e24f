#include "platform/synced_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.hpp"
#include "platform/write_all_posix.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

std::expected<std::optional<std::string>, std::string> read_whole_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(system_text(errno));
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(system_text(error));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(content));
}

std::expected<void, std::string> write_synced(const fs::path& file, std::string_view content) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(system_text(errno));
  // A file left at this name keeps its mode when emptied: narrow it before writing.
  const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 && written) {
    const int close_error = errno;
    ::unlink(file.c_str());
    return std::unexpected(system_text(close_error));
  }
  if (!written) {
    ::unlink(file.c_str());
    return std::unexpected(system_text(error));
  }
  return {};
}

std::expected<void, std::string> rename_synced(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_text(errno));
  auto folder = to.parent_path();
  if (folder.empty()) folder = ".";
  // The rename has happened; a folder that cannot be flushed does not undo it.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return {};
}

struct PrivateOutput::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

std::expected<PrivateOutput, std::string> PrivateOutput::create(const fs::path& file) {
  auto handle = std::make_unique<Handle>();
  handle->fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (handle->fd < 0) return std::unexpected(system_text(errno));
  return PrivateOutput(std::move(handle));
}

PrivateOutput::PrivateOutput(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
PrivateOutput::PrivateOutput(PrivateOutput&& other) noexcept = default;
PrivateOutput& PrivateOutput::operator=(PrivateOutput&& other) noexcept = default;
PrivateOutput::~PrivateOutput() = default;

std::expected<void, std::string> PrivateOutput::write(std::string_view bytes) {
  if (!write_all(handle_->fd, bytes)) return std::unexpected(system_text(errno));
  return {};
}

}  // namespace kelo::platform
