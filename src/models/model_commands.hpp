// The commands of the local models: `model_options`, `search_models`, `model_card`, `pull_model`
// (which sends `kelo://pull` events), `cancel_pull` and `remove_model`.
#pragma once

#include <optional>
#include <string>

#include "models/curl_tool.hpp"
#include "models/model_pull.hpp"
#include "shell/shell.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "worker/worker_access.hpp"

namespace kelo::models {

// The arguments of `model_card`: the model's id.
struct ModelIdArgs {
  std::string id;
  static constexpr auto fields() { return std::tuple{field("id", &ModelIdArgs::id)}; }
};

// The arguments of `model_options`: the model's id and, when the builds are for one runner, its
// runtime, whose room on disk the reply then gives.
struct ModelOptionsArgs {
  std::string id;
  std::optional<std::string> runtime;
  static constexpr auto fields() {
    return std::tuple{field("id", &ModelOptionsArgs::id),
                      field("runtime", &ModelOptionsArgs::runtime)};
  }
};

struct SearchModelsArgs {
  std::string query;
  static constexpr auto fields() { return std::tuple{field("query", &SearchModelsArgs::query)}; }
};

// The arguments of `pull_model` and `remove_model`: the runtime and the model.
struct PullModelArgs {
  std::string runtime;
  std::string model;
  static constexpr auto fields() {
    return std::tuple{field("runtime", &PullModelArgs::runtime),
                      field("model", &PullModelArgs::model)};
  }
};

struct CancelPullArgs {
  std::string model;
  static constexpr auto fields() { return std::tuple{field("model", &CancelPullArgs::model)}; }
};

// Registers the commands. `runtime`, `shell` and `worker` must outlive the table's calls; the
// pulls started run in `pulls`.
void add_model_commands(CommandTable& table, Runtime& runtime, Shell& shell,
                        worker::WorkerAccess& worker,
                        ModelSources sources = ModelSources::defaults(),
                        std::shared_ptr<RunningPulls> pulls = std::make_shared<RunningPulls>());

}  // namespace kelo::models
