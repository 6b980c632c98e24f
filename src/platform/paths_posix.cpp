#include "platform/paths.hpp"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "support/utf8.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

fs::path running_executable() {
  std::error_code error;
  const auto path = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  std::string text = path.string();
  constexpr std::string_view deleted = " (deleted)";
  if (text.ends_with(deleted)) text.resize(text.size() - deleted.size());
  return fs::path(text);
}

fs::path executable_folder() {
  const auto exe = running_executable();
  std::error_code error;
  if (exe.empty()) return fs::current_path(error);
  return exe.parent_path();
}

fs::path resource_folder() {
  const auto folder = executable_folder();
  std::error_code error;
  if (folder.filename() == "bin") {
    const auto installed = folder.parent_path() / "lib" / "kelo";
    if (fs::is_directory(installed, error)) return installed;
  }
  return folder;
}

std::optional<fs::path> home_folder() {
  if (auto home = environment_text("HOME"); home && fs::path(*home).is_absolute()) {
    return fs::path(*home);
  }
  passwd entry{};
  passwd* user = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &user) != 0 ||
      user == nullptr || user->pw_dir == nullptr || !utf8::is_valid(user->pw_dir)) {
    return std::nullopt;
  }
  fs::path home(user->pw_dir);
  if (!home.is_absolute()) return std::nullopt;
  return home;
}

std::optional<std::string> host_name() {
  // Set, it is the answer: text that is not valid UTF-8 gives no name rather than another one.
  if (std::getenv("COMPUTERNAME") != nullptr) return environment_text("COMPUTERNAME");
  char buffer[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
  std::string name(buffer);
  if (name.empty() || !utf8::is_valid(name)) return std::nullopt;
  return name;
}

}  // namespace kelo::platform
