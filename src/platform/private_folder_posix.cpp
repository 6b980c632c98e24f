#include "platform/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/local_socket_posix.hpp"
#include "platform/paths.hpp"
#include "platform/system_error.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

std::optional<std::string> not_private(const fs::path& folder) {
  struct stat facts {};
  if (::lstat(folder.c_str(), &facts) != 0) {
    return "could not read " + folder.string() + ": " + system_text(errno);
  }
  if (!S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid() || (facts.st_mode & 0077) != 0) {
    return folder.string() + " is not a private folder of this user";
  }
  return std::nullopt;
}

std::expected<void, std::string> make_private_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("could not create " + folder.string() + ": " + system_text(errno));
  }
  if (auto why = not_private(folder)) return std::unexpected(std::move(*why));
  return {};
}

std::expected<FolderOwner, std::string> close_own_folder(const fs::path& folder) {
  struct stat facts {};
  if (::stat(folder.c_str(), &facts) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FolderOwner::no_folder;
    return std::unexpected(system_text(errno));
  }
  if (!S_ISDIR(facts.st_mode)) return FolderOwner::no_folder;
  if (facts.st_uid != ::geteuid()) return FolderOwner::another_user;
  if ((facts.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return std::unexpected(system_text(errno));
  }
  return FolderOwner::this_user;
}

RuntimePlaces RuntimePlaces::from_environment() {
  RuntimePlaces places;
  if (auto runtime = environment_text("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    places.runtime_dir = fs::path(*runtime);
  }
  if (auto home = environment_text("HOME"); home && !home->empty()) places.home = fs::path(*home);
  return places;
}

std::expected<fs::path, std::string> private_runtime_folder(
    const RuntimePlaces& places, const std::optional<std::string>& subfolder) {
  std::string why = "there is no folder for this user's sockets";
  if (places.runtime_dir) {
    if (!subfolder) {
      auto refused = not_private(*places.runtime_dir);
      if (!refused) return *places.runtime_dir;
      why = std::move(*refused);
    } else {
      const auto folder = *places.runtime_dir / *subfolder;
      auto made = make_private_folder(folder);
      if (made) return folder;
      why = std::move(made.error());
    }
  }
  const auto own_name = "kelo-" + std::to_string(::geteuid());
  const auto temporary = places.temporary / own_name;
  auto made = make_private_folder(temporary);
  if (made) return temporary;
  why = std::move(made.error());
  if (places.home) {
    // Someone else holds the shared name: a folder in the home cannot be taken that way.
    const auto cache = *places.home / ".cache";
    std::error_code ignored;
    fs::create_directories(cache, ignored);
    const auto folder = cache / own_name;
    made = make_private_folder(folder);
    if (made) return folder;
    why = std::move(made.error());
  }
  return std::unexpected(std::move(why));
}

}  // namespace kelo::platform
