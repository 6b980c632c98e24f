#include "platform/process_tree.hpp"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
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

// The fields of /proc/<pid>/stat after the command name, which sits in parentheses and may
// itself hold ") ": the state is the first of them.
std::vector<std::string> stat_fields(std::uint32_t pid) {
  const auto stat = read_small_file(fs::path("/proc") / std::to_string(pid) / "stat");
  std::vector<std::string> fields;
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  std::size_t at = close + 1;
  while (at < stat.size()) {
    const auto start = stat.find_first_not_of(" \n", at);
    if (start == std::string::npos) break;
    const auto end = stat.find_first_of(" \n", start);
    fields.push_back(stat.substr(start, end == std::string::npos ? end : end - start));
    at = end == std::string::npos ? stat.size() : end;
  }
  return fields;
}

std::optional<pid_t> parent_of(pid_t pid) {
  const auto fields = stat_fields(static_cast<std::uint32_t>(pid));
  if (fields.size() < 2) return std::nullopt;
  return static_cast<pid_t>(std::atol(fields[1].c_str()));
}

// When the system started, in seconds since the epoch: "btime" of /proc/stat.
std::optional<long long> boot_time() {
  std::ifstream file("/proc/stat");
  std::string key;
  while (file >> key) {
    if (key == "btime") {
      long long seconds = 0;
      if (file >> seconds) return seconds;
      return std::nullopt;
    }
    file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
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

bool is_this_process_or_ancestor(std::uint32_t pid) {
  std::optional<pid_t> member = ::getpid();
  for (int depth = 0; member && *member > 0 && depth < 4096; ++depth) {
    if (static_cast<std::uint32_t>(*member) == pid) return true;
    member = parent_of(*member);
  }
  return false;
}

std::optional<std::chrono::system_clock::time_point> process_start_time(std::uint32_t pid) {
  // The 22nd field of the stat line, the 20th after the name: clock ticks since the boot.
  const auto fields = stat_fields(pid);
  const auto boot = boot_time();
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (fields.size() < 20 || !boot || ticks_per_second <= 0) return std::nullopt;
  const auto ticks = std::strtoull(fields[19].c_str(), nullptr, 10);
  const auto since_boot = std::chrono::duration<double>(static_cast<double>(ticks) /
                                                        static_cast<double>(ticks_per_second));
  return std::chrono::system_clock::time_point(std::chrono::seconds(*boot)) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(since_boot);
}

bool is_worker_process(std::uint32_t pid,
                       std::optional<std::chrono::system_clock::time_point> recorded_at) {
  if (pid == 0 || is_this_process_or_ancestor(pid)) return false;
  if (recorded_at) {
    // The boot time is given in whole seconds, so a start is known to a second or so.
    const auto started = process_start_time(pid);
    if (!started || *started > *recorded_at + std::chrono::seconds(2)) return false;
  }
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
  if (is_this_process_or_ancestor(pid)) return;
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
