#include "update/update_target.hpp"

#include <cctype>

namespace kelo::update {

std::string_view build_architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "unknown processor architecture: name it for the update server"
#endif
}

std::vector<std::string> UpdateTarget::platform_keys() const {
  const auto base = target + "-" + arch;
  return {base + "-" + bundle_type, base};
}

std::string endpoint_pattern(std::string_view base_address) {
  while (base_address.ends_with('/')) base_address.remove_suffix(1);
  return std::string(base_address) + "/download/update/{{target}}/{{arch}}/{{current_version}}";
}

namespace {

// The length of a placeholder `{{name}}` at `at`, raw or percent-encoded; 0 when none is.
std::size_t placeholder_at(std::string_view text, std::size_t at, std::string_view name) {
  const auto matches = [&](std::size_t& position, std::string_view raw, std::string_view hex) {
    if (text.substr(position, raw.size()) == raw) {
      position += raw.size();
      return true;
    }
    if (position + 3 <= text.size() && text[position] == '%' &&
        std::toupper(static_cast<unsigned char>(text[position + 1])) == hex[0] &&
        std::toupper(static_cast<unsigned char>(text[position + 2])) == hex[1]) {
      position += 3;
      return true;
    }
    return false;
  };
  auto position = at;
  if (!matches(position, "{", "7B") || !matches(position, "{", "7B")) return 0;
  if (text.substr(position, name.size()) != name) return 0;
  position += name.size();
  if (!matches(position, "}", "7D") || !matches(position, "}", "7D")) return 0;
  return position - at;
}

}  // namespace

std::string expand_endpoint(std::string_view pattern, const UpdateTarget& target) {
  const std::pair<std::string_view, const std::string*> values[] = {
      {"target", &target.target},
      {"arch", &target.arch},
      {"current_version", &target.current_version},
      {"bundle_type", &target.bundle_type},
  };
  std::string url;
  std::size_t at = 0;
  while (at < pattern.size()) {
    bool replaced = false;
    if (pattern[at] == '{' || pattern[at] == '%') {
      for (const auto& [name, value] : values) {
        if (const auto length = placeholder_at(pattern, at, name); length > 0) {
          url += *value;
          at += length;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) url.push_back(pattern[at++]);
  }
  return url;
}

}  // namespace kelo::update
