#include "app/core.hpp"

#include "app/home_folder_command.hpp"
#include "app/window_commands.hpp"
#include "approver/approval_commands.hpp"
#include "approver/request_notice_commands.hpp"
#include "audit/activity_command.hpp"
#include "models/model_commands.hpp"
#include "policy/policy_commands.hpp"
#include "update/update_commands.hpp"
#include "worker/reset_commands.hpp"

namespace kelo {

Core::Core(Runtime& runtime, Shell& shell, std::filesystem::path worker_resources)
    : supervisor(runtime, shell, std::move(worker_resources)),
      state{std::make_shared<approver::PendingApprovals>()},
      policy_editor(runtime, supervisor),
      links(shell, supervisor, runtime) {}

update::BusyCheck busy_for_update(std::shared_ptr<approver::PendingApprovals> approvals,
                                  std::shared_ptr<models::RunningPulls> pulls) {
  return [approvals = std::move(approvals), pulls = std::move(pulls)]() -> asio::awaitable<bool> {
    const auto waiting = co_await approvals->size();
    co_return waiting > 0 || pulls->any();
  };
}

std::unique_ptr<Core> assemble_core(CommandTable& table, Runtime& runtime, Shell& shell,
                                    std::filesystem::path worker_resources, CoreOptions options) {
  auto core = std::make_unique<Core>(runtime, shell, std::move(worker_resources));
  auto& policy_editor = core->policy_editor;

  worker::add_reset_commands(table);
  add_window_commands(table, shell);
  add_home_folder_command(table);
  core->supervisor.add_commands(table);
  approver::add_approval_commands(
      table, core->state.approvals, shell,
      [&policy_editor](std::string folder) { return policy_editor.apply_root(std::move(folder)); });
  approver::add_request_notice_commands(table, shell);
  policy::add_policy_commands(table, policy_editor);
  audit::add_activity_command(table, runtime);
  models::add_model_commands(table, runtime, shell, core->supervisor,
                             std::move(options.model_sources), core->pulls);
  add_agent_commands(table, shell, std::move(options.launch_terminal));
  update::add_update_commands(table, core->waiting_update, shell);
  add_login_item_commands(table, std::move(options.login_item));
  return core;
}

}  // namespace kelo
