// Pulling a model into a local runner: the runner's own pull endpoint does the download, through
// the curl tool, and its streamed progress reaches the page as `kelo://pull` events, ending with
// exactly one final record per started pull.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "models/curl_tool.hpp"
#include "shell/shell.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "worker/worker_access.hpp"

namespace kelo::models {

// The runner's pull address: the endpoint without its trailing "/" and then "/v1", plus
// "/api/pull".
std::string runner_pull_address(std::string_view endpoint);

// A progress record from one line the runner streamed: its `status` text ("" without one) and
// its `total` and `completed` when written as plain non-negative integers.
OrderedJson pull_progress(std::string_view model, const Json& line);

// The final record: `done` true and the runner's error text or null.
OrderedJson pull_final(std::string_view model, const std::optional<std::string>& error);

// Starts pulling `model` into the runtime `runtime_id` of the status record and answers null
// once the download runs; the events follow from a background task on `runtime`.
asio::awaitable<Reply> pull_model(const ModelSources& sources, worker::WorkerAccess& worker,
                                  Runtime& runtime, Shell& shell, std::string runtime_id,
                                  std::string model);

}  // namespace kelo::models
