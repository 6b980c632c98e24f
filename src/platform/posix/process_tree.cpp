#include "platform/posix/process_tree.hpp"

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelo::platform {

namespace {

namespace fs = std::filesystem;

std::string read_small_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string content;
  std::getline(file, content, '\0');
  return content;
}

// Parent of every process we can see, read from /proc/<pid>/stat. The command name sits in
// parentheses and may itself hold ") ", so the fields are read after the last ')'.
std::multimap<pid_t, pid_t> children_by_parent() {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = read_small_file(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    // After ") " come the state (one letter), a space, then the parent's id.
    const auto parent = std::atol(stat.c_str() + close + 4);
    children.emplace(static_cast<pid_t>(parent), static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

std::set<pid_t> tree_of(pid_t root) {
  const auto children = children_by_parent();
  std::set<pid_t> tree{root};
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      if (tree.insert(it->second).second) pending.push_back(it->second);
    }
  }
  return tree;
}

}  // namespace

bool is_worker_process(std::uint32_t pid) {
  if (pid == 0) return false;
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  auto comm = read_small_file(proc / "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (comm == "node") return true;
  std::error_code error;
  const auto exe = fs::read_symlink(proc / "exe", error);
  return !error && exe.filename() == "node";
}

void end_process_tree(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return;
  const auto root = static_cast<pid_t>(pid);
  // Freeze the tree first so nothing in it can fork a new child while we look, then end it all.
  std::set<pid_t> stopped;
  for (int round = 0; round < 8; ++round) {
    const auto tree = tree_of(root);
    bool grew = false;
    for (const pid_t member : tree) {
      if (stopped.insert(member).second) {
        grew = true;
        ::kill(member, SIGSTOP);
      }
    }
    if (!grew) break;
  }
  for (const pid_t member : stopped) ::kill(member, SIGKILL);
}

}  // namespace kelo::platform
