#include "approver/target_place.hpp"

#include <filesystem>

#include "platform/real_path.hpp"
#include "support/path_text.hpp"

namespace kelo::approver {

namespace fs = std::filesystem;

namespace {

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_separator(char c, PathRules rules) {
  return c == '/' || (rules == PathRules::windows && c == '\\');
}

// A path from the top of a disk: "/…", or under the Windows rules "C:\…" written with
// backslashes only.
bool is_full(std::string_view path, PathRules rules) {
  if (rules == PathRules::posix) return path.starts_with('/');
  return path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' && path[2] == '\\' &&
         path.find('/') == std::string_view::npos;
}

// A pattern that reaches outside the folder it is matched in, or may: absolute, from a home
// ("~"), naming a drive, or with a ".." segment.
bool pattern_may_leave(std::string_view pattern) {
  if (pattern.starts_with('/') || pattern.starts_with('\\') || pattern.starts_with('~')) {
    return true;
  }
  if (pattern.size() >= 2 && is_drive_letter(pattern[0]) && pattern[1] == ':') return true;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= pattern.size(); ++at) {
    if (at == pattern.size() || pattern[at] == '/' || pattern[at] == '\\') {
      if (pattern.substr(start, at - start) == "..") return true;
      start = at + 1;
    }
  }
  return false;
}

// True when `target` is `folder` or lies under it, name by name.
bool lies_within(const fs::path& target, const fs::path& folder) {
  auto name = target.begin();
  for (const auto& part : folder) {
    if (part.empty()) continue;
    if (name == target.end() || *name != part) return false;
    ++name;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> target_member(std::string_view tool) {
  if (tool == "Read" || tool == "Write" || tool == "Edit" || tool == "MultiEdit") {
    return "file_path";
  }
  if (tool == "NotebookEdit") return "notebook_path";
  if (tool == "Glob" || tool == "Grep") return "path";
  return std::nullopt;
}

std::optional<std::string> full_target(std::string_view tool, const Json& input,
                                       std::string_view cwd, PathRules rules) {
  const auto member = target_member(tool);
  if (!member || !input.is_object()) return std::nullopt;
  if (cwd.find('\0') != std::string_view::npos || !is_full(cwd, rules)) return std::nullopt;
  const bool searches = member == "path";
  if (searches) {
    const auto pattern = input.find("pattern");
    if (pattern != input.end() && pattern->is_string() &&
        pattern_may_leave(pattern->get_ref<const std::string&>())) {
      return std::nullopt;
    }
  }
  const auto found = input.find(*member);
  std::string target;
  if (found != input.end() && found->is_string()) {
    target = found->get<std::string>();
  } else if (!searches || (found != input.end() && !found->is_null())) {
    return std::nullopt;
  }
  if (target.empty()) {
    if (!searches) return std::nullopt;
    return std::string(cwd);
  }
  if (target.find('\0') != std::string::npos || target.starts_with('~')) return std::nullopt;
  if (rules == PathRules::windows) {
    // "\x" hangs from the top of whichever drive is current, "C:x" from that drive's current
    // folder, and a "/" is read differently by different tools: none says where it leads.
    if (target.find('/') != std::string::npos || target.starts_with('\\')) return std::nullopt;
    if (target.size() >= 2 && is_drive_letter(target[0]) && target[1] == ':') {
      if (is_full(target, rules)) return target;
      return std::nullopt;
    }
  } else if (is_full(target, rules)) {
    return target;
  }
  std::string full(cwd);
  if (!is_separator(full.back(), rules)) full += rules == PathRules::windows ? '\\' : '/';
  return full + target;
}

std::optional<bool> target_inside_cwd(std::string_view tool, const Json& input,
                                      std::string_view cwd) {
  const auto target = full_target(tool, input, cwd);
  if (!target) return std::nullopt;
  // The folder must be one place whichever way its own ".." is read.
  const fs::path folder = path_from_utf8(cwd);
  const auto real_folder = platform::real_path(folder);
  if (!real_folder || platform::real_path(folder.lexically_normal()) != real_folder) {
    return std::nullopt;
  }
  const fs::path named = path_from_utf8(*target);
  const auto reached = platform::real_path(named);
  const auto read_by_text = platform::real_path(named.lexically_normal());
  if ((reached && !lies_within(*reached, *real_folder)) ||
      (read_by_text && !lies_within(*read_by_text, *real_folder))) {
    return false;
  }
  if (!reached || !read_by_text) return std::nullopt;
  return true;
}

}  // namespace kelo::approver
