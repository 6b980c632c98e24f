// Pulling a model into a local runner: the runner's own pull endpoint does the download, through
// the curl tool, and its streamed progress reaches the page as `kelo://pull` events, ending with
// exactly one final record per started pull. A running pull can be cancelled by its model.
#pragma once

#include <asio/awaitable.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/curl_tool.hpp"
#include "platform/process.hpp"
#include "shell/shell.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "worker/worker_access.hpp"

namespace kelo::models {

// A runner's address for `path` ("/api/pull"): the endpoint without its trailing "/" and then
// "/v1", plus `path`.
std::string runner_address(std::string_view endpoint, std::string_view path);
std::string runner_pull_address(std::string_view endpoint);

// A runtime of the status record that a model runner answers for: its endpoint and the name it
// goes by (its display name, else its id).
struct Runner {
  std::string endpoint;
  std::string name;
};

// The first runtime of the status record whose id is `runtime_id`, when it has a usable endpoint.
asio::awaitable<std::optional<Runner>> find_runner(worker::WorkerAccess& worker,
                                                   const std::string& runtime_id);

// A progress record from one line the runner streamed: its `status` text ("" without one) and
// its `total` and `completed` when written as plain non-negative integers.
OrderedJson pull_progress(std::string_view model, const Json& line);

// The final record: `done` true and the error text or null.
OrderedJson pull_final(std::string_view model, const std::optional<std::string>& error);

// The final record's error for a download tool that ended in failure after the runner streamed
// no error of its own: curl's exit code and its words on standard error, read for `runner` (the
// runner's display name). Nothing when the tool succeeded.
std::optional<std::string> tool_failure(std::string_view runner, const platform::ExitStatus& status,
                                        std::string_view tool_err);

// The final record's error of a cancelled pull.
inline constexpr std::string_view cancelled_text = "Cancelled.";

// The pulls that are downloading, by model, so one can be cancelled. A pull leaves as soon as its
// download tool's output ends, before the tool is reaped, so a cancel never signals a process
// that is gone.
class RunningPulls {
 public:
  struct Pull {
    std::string model;
    std::shared_ptr<platform::ChildProcess> child;
    bool cancelled = false;  // guarded by the registry's mutex
  };

  std::shared_ptr<Pull> add(std::string model, std::shared_ptr<platform::ChildProcess> child);
  // Takes `pull` out; answers whether it was cancelled while it ran.
  bool remove(const std::shared_ptr<Pull>& pull);
  // Cancels every pull of `model` by ending its download tool; false when none runs.
  bool cancel(std::string_view model);
  // Whether any pull is downloading.
  bool any() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Pull>> pulls_;
};

// Starts pulling `model` into the runtime `runtime_id` of the status record and answers null
// once the download runs; the events follow from a background task on `runtime`.
asio::awaitable<Reply> pull_model(const ModelSources& sources, worker::WorkerAccess& worker,
                                  Runtime& runtime, Shell& shell,
                                  std::shared_ptr<RunningPulls> pulls, std::string runtime_id,
                                  std::string model);

// Ends the download of `model`; its final record says "Cancelled.".
Reply cancel_pull(RunningPulls& pulls, const std::string& model);

}  // namespace kelo::models
