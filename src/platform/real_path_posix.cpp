#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/real_path.hpp"

namespace kelo::platform {

namespace fs = std::filesystem;

namespace {

// As many links as the system follows in one path before it calls it a loop.
constexpr int link_limit = 40;

// The names of `path` after its root, last first (so the next one is at the back).
void push_names(std::vector<std::string>& names, const std::string& path) {
  std::vector<std::string> in_order;
  std::string name;
  for (const char c : path) {
    if (c != '/') {
      name += c;
      continue;
    }
    if (!name.empty()) in_order.push_back(std::move(name));
    name.clear();
  }
  if (!name.empty()) in_order.push_back(std::move(name));
  names.insert(names.end(), in_order.rbegin(), in_order.rend());
}

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::optional<fs::path> real_path(const fs::path& full) {
  const std::string& text = full.native();
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  push_names(names, text);
  // Always a real folder's path, or one that does not exist yet: never a link.
  std::string reached = "/";
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      reached = parent_of(reached);
      continue;
    }
    const std::string next = joined(reached, name);
    struct stat facts {};
    if (::lstat(next.c_str(), &facts) != 0) {
      // Not there (or under something that is no folder): it would be made where it is named.
      if (errno == ENOENT || errno == ENOTDIR) {
        reached = next;
        continue;
      }
      return std::nullopt;
    }
    if (!S_ISLNK(facts.st_mode)) {
      reached = next;
      continue;
    }
    if (++links > link_limit) return std::nullopt;
    std::string target(static_cast<std::size_t>(facts.st_size > 0 ? facts.st_size : 256), '\0');
    for (;;) {
      const auto got = ::readlink(next.c_str(), target.data(), target.size());
      if (got < 0) return std::nullopt;
      if (static_cast<std::size_t>(got) < target.size()) {
        target.resize(static_cast<std::size_t>(got));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (target.empty()) return std::nullopt;
    // The link's own text goes on from the folder it is in, or from the top.
    if (target.front() == '/') reached = "/";
    push_names(names, target);
  }
  return fs::path(reached);
}

}  // namespace kelo::platform
