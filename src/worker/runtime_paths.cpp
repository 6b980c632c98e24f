/*
 * Builds both paths under the resource folder's `runtime` directory and returns them only if both
 * exist.
 */
#include "worker/runtime_paths.hpp"

#include "support/build_system.hpp"

namespace kelo::worker {

namespace fs = std::filesystem;

std::expected<RuntimePaths, std::string> locate_runtime(const fs::path& resources) {
  RuntimePaths paths{resources / "runtime" / ("node" + std::string(program_suffix)),
                     resources / "runtime" / "worker.mjs"};
  // With an error code exists() does not throw; a path that cannot be checked counts as missing.
  std::error_code error;
  if (!fs::exists(paths.node, error)) return std::unexpected(missing_node_message);
  if (!fs::exists(paths.script, error)) return std::unexpected(missing_script_message);
  return paths;
}

}  // namespace kelo::worker
