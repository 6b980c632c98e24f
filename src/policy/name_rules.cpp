#include "policy/name_rules.hpp"

#include <algorithm>

#include "support/build_system.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kelo::policy {

namespace {

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool is_id(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::ranges::all_of(name, is_id_character);
}

bool is_model_character(char c) {
  return c >= '!' && c <= '~' && c != '"' && c != '\\';
}

}  // namespace

bool is_tool_name(std::string_view name) {
  return is_id(name);
}

bool is_runtime_name(std::string_view name) {
  return is_id(name);
}

bool is_model_name(std::string_view name) {
  return !name.empty() && name.size() <= 200 && std::ranges::all_of(name, is_model_character) &&
         name.find("..") == std::string_view::npos;
}

bool is_absolute_folder(std::string_view folder, std::string_view system) {
  if (system != "windows") return folder.starts_with('/');
  // A drive ("C:\" or "C:/") or a share ("\\server\share").
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (folder.size() >= 3 && letter(folder[0]) && folder[1] == ':' &&
      (folder[2] == '\\' || folder[2] == '/')) {
    return true;
  }
  return folder.starts_with("\\\\") && folder.size() > 2;
}

bool is_root_folder(std::string_view folder) {
  if (!utf8::is_valid(folder) || text::trim(folder).empty()) return false;
  return is_absolute_folder(folder, build_system);
}

}  // namespace kelo::policy
