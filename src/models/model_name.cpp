/*
 * Checks model names and takes the repository out of a hub name.
 */
#include "models/model_name.hpp"

#include "kelo/settings.hpp"

namespace kelo::models {

bool is_model_name(std::string_view text) {
  if (text.empty() || text.size() > 200) return false;
  if (text.find("..") != std::string_view::npos) return false;
  for (const char c : text) {
    // Spaces, control characters and all non-ASCII bytes fall outside this range, whether `char`
    // is signed or not.
    if (c < '!' || c > '~' || c == '\\' || c == '"') return false;
  }
  return true;
}

std::string_view hub_prefix() {
  return settings::hub_prefix;
}

std::optional<std::string_view> hub_repository(std::string_view name) {
  if (!name.starts_with(hub_prefix())) return std::nullopt;
  const auto rest = name.substr(hub_prefix().size());
  // Cuts a ":" suffix; without one, the whole rest is returned. The result points into `name`.
  return rest.substr(0, rest.find(':'));
}

}  // namespace kelo::models
