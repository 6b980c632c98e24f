// The commands of the local models: `model_options`, `search_models`, `model_card` and
// `pull_model` (which sends `kelo://pull` events).
#pragma once

#include "models/curl_tool.hpp"
#include "shell/shell.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "worker/worker_access.hpp"

namespace kelo::models {

// Registers the four commands. `runtime`, `shell` and `worker` must outlive the table's calls.
void add_model_commands(CommandTable& table, Runtime& runtime, Shell& shell,
                        worker::WorkerAccess& worker,
                        ModelSources sources = ModelSources::defaults());

}  // namespace kelo::models
