#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/synced_file.hpp"
#include "platform/system_error.hpp"
#include "platform/write_all_posix.hpp"

namespace kelo::platform {

namespace {

std::string temporary_name(const std::filesystem::path& target) {
  std::random_device random;
  // Appended piece by piece: GCC 12 misreads "." + string as an overlapping copy (-Wrestrict).
  std::string name = ".";
  name += target.filename().string();
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(random());
  return name;
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view content) {
  auto folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const auto temporary = folder / temporary_name(target);
  // Private from its creation: the mode given here is narrowed by the umask, never widened, and
  // the mode of the file it replaces is not carried over.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(system_text(errno));
  if (::fchmod(fd, 0600) != 0 || !write_all(fd, content) || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(system_text(error));
  }
  ::close(fd);
  auto renamed = rename_synced(temporary, target);
  if (!renamed) ::unlink(temporary.c_str());
  return renamed;
}

}  // namespace kelo::platform
