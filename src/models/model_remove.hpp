// Removing a model from a local runner, through the runner's own delete endpoint.
#pragma once

#include <asio/awaitable.hpp>
#include <string>

#include "models/curl_tool.hpp"
#include "support/command_table.hpp"
#include "worker/worker_access.hpp"

namespace kelo::models {

// Asks the runner of `runtime_id` to delete `model` and answers null once it has; the error
// says why not, in the runner's words where it gave any.
asio::awaitable<Reply> remove_model(const ModelSources& sources, worker::WorkerAccess& worker,
                                    std::string runtime_id, std::string model);

}  // namespace kelo::models
