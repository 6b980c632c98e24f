// Changing the machine's rules: the file the worker reports, edited, saved, and the worker
// restarted so it applies the new rules.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <string>

#include "policy/policy_change.hpp"
#include "support/async_mutex.hpp"
#include "support/runtime.hpp"
#include "worker/worker_access.hpp"

namespace kelo::policy {

class PolicyEditor {
 public:
  PolicyEditor(Runtime& runtime, worker::WorkerAccess& worker)
      : runtime_(runtime), worker_(worker) {}

  // Edits the rules file named in the status record, saves it, restarts the worker and probes,
  // which publishes the new policy. Changes that overlap are applied to the file one at a time,
  // so none undoes another. The error is the sentence for the person; when only the restart
  // fails, the rules stay saved.
  asio::awaitable<std::expected<void, std::string>> apply(Change change);

  // The change `pick_root` makes: `folder` becomes the one working folder.
  asio::awaitable<std::expected<void, std::string>> apply_root(std::string folder) {
    return apply(RootChange{std::move(folder)});
  }

 private:
  Runtime& runtime_;
  worker::WorkerAccess& worker_;
  AsyncMutex editing_;  // one read-edit-save of the file at a time
};

}  // namespace kelo::policy
