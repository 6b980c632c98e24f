// The core in one piece: the parts behind the page's commands, built together, with every
// command registered in the table the page reaches. The program's entry starts the background
// tasks over these parts; a test can build the same core over a recording shell and the fake
// worker and call the real handlers.
#pragma once

#include <filesystem>
#include <memory>

#include "app/agent_commands.hpp"
#include "app/app_state.hpp"
#include "app/links_handler.hpp"
#include "app/login_item_commands.hpp"
#include "models/curl_tool.hpp"
#include "models/model_pull.hpp"
#include "policy/policy_editor.hpp"
#include "shell/shell.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "update/update_task.hpp"
#include "update/waiting_update.hpp"
#include "worker/worker_supervisor.hpp"

namespace kelo {

// What a test may replace; the defaults are the desktop's own.
struct CoreOptions {
  // The desktop's terminal when not given.
  TerminalLauncher launch_terminal;
  LoginItemSource login_item = platform::this_login_item;
  models::ModelSources model_sources = models::ModelSources::defaults();
};

// The parts, each built once; the runtime and the shell they were built over must outlive them.
struct Core {
  Core(Runtime& runtime, Shell& shell, std::filesystem::path worker_resources);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  update::WaitingUpdate waiting_update;
  worker::WorkerSupervisor supervisor;
  AppState state;
  policy::PolicyEditor policy_editor;
  LinkHandler links;
  std::shared_ptr<models::RunningPulls> pulls = std::make_shared<models::RunningPulls>();
};

// What the update task asks before it puts a release in place: busy while a consent request
// waits in `approvals` for its answer or a model pull runs in `pulls`.
update::BusyCheck busy_for_update(std::shared_ptr<approver::PendingApprovals> approvals,
                                  std::shared_ptr<models::RunningPulls> pulls);

// Builds the core over `runtime` and `shell`, with the worker found in `worker_resources` (the
// folder holding runtime/node and runtime/worker.mjs), and registers all of the page's commands in
// `table`, which must not outlive the core. Starts nothing: the worker, the approval endpoint
// and the update check are the caller's to start.
std::unique_ptr<Core> assemble_core(CommandTable& table, Runtime& runtime, Shell& shell,
                                    std::filesystem::path worker_resources,
                                    CoreOptions options = {});

}  // namespace kelo
