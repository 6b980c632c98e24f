// The worker runtime shipped with this program: Node and the worker script, inside the
// resource folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kelo::worker {

struct RuntimePaths {
  std::filesystem::path node;
  std::filesystem::path script;
};

inline constexpr const char* missing_node_message =
    "The bundled Node runtime is missing. Reinstall Kelo.";
inline constexpr const char* missing_script_message =
    "The worker script is missing from this build. Reinstall Kelo.";

// Both paths, or the sentence for the first that is missing (the runtime is checked first).
std::expected<RuntimePaths, std::string> locate_runtime(const std::filesystem::path& resources);

}  // namespace kelo::worker
