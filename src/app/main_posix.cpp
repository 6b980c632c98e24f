// Kelo's entry: makes sure only one Kelo runs, builds the desktop shell and the core, starts the
// background tasks in their fixed order and runs the UI loop until the tray's "Quit".
#include <cstdio>
#include <string>
#include <vector>

#include "app/core.hpp"
#include "approver/approval_server.hpp"
#include "kelo/settings.hpp"
#include "platform/local_endpoint.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "shell/gtk/embedded_page.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/single_instance.hpp"
#include "support/command_table.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"
#include "update/update_task.hpp"
#include "worker/home.hpp"

int main(int argc, char** argv) {
  using namespace kelo;
  platform::keep_running_on_broken_pipes();
  gtk::GtkShell::prepare_environment();
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  // 1. Single instance: a later launch hands its arguments to the running one and ends.
  const auto instance_folder = gtk::SingleInstance::user_folder();
  if (!instance_folder) {
    log::kelo(instance_folder.error());
    return 1;
  }
  auto instance = gtk::SingleInstance::claim(*instance_folder);
  if (!instance) {
    log::kelo(instance.error());
    return 1;
  }
  if (*instance == nullptr) {
    if (auto handed = gtk::SingleInstance::hand_over(*instance_folder, arguments); !handed) {
      log::kelo(handed.error());
      return 1;
    }
    return 0;
  }

  // 2. The Kelo home holds the worker's credentials: it is this user's alone before anything
  // starts, or nothing starts.
  if (auto home = worker::make_home_private(); !home) {
    log::kelo(home.error());
    return 1;
  }

  // The worker looks for the approval endpoint where this program listens, fallback or not.
  platform::settle_approver_endpoint();

  Runtime runtime;
  CommandTable commands(runtime);

  // The desktop shell: panel, page and bridge (with the external-link opener), tray. The tray's
  // update choice restarts into the update already installed; if that returns, the panel shows.
  gtk::GtkShell* shell_handle = nullptr;
  gtk::GtkShellOptions options;
  options.commands = &commands;
  options.assets = gtk::embedded_page();
  options.runtime_folder = *instance_folder;
  options.update_chosen = [&shell_handle] {
    shell_handle->restart();
    shell_handle->show_panel();
  };
  auto built = gtk::GtkShell::build(std::move(options));
  if (!built) {
    std::fputs(("error while building " + std::string(settings::product_name) + ": " +
                built.error() + "\n")
                   .c_str(),
               stderr);
    return 1;
  }
  gtk::GtkShell& shell = **built;
  shell_handle = &shell;

  // The application state, the subsystems that serve it and the command table the page reaches
  // through the bridge.
  const auto core = assemble_core(commands, runtime, shell, platform::resource_folder());
  auto& links = core->links;

  // Set-up, in its fixed order; nothing here waits for the tasks it starts.
  // 1. The approval endpoint.
  runtime.spawn(approver::ApprovalServer(runtime, core->state.approvals, shell).serve());
  // 2. Links: handed over by later launches (and by the desktop, which starts `kelo <link>`).
  if (auto listening = (*instance)->listen([&links](std::vector<std::string> handed) {
        links.handle(handed, LinkArrival::launch_arguments);
      });
      !listening) {
    log::kelo("later launches cannot reach this one: " + listening.error());
  }
  // 3. The update check.
  update::start_update_task(runtime, core->waiting_update, shell,
                            busy_for_update(core->state.approvals, core->pulls));
  // 4. The worker launch task.
  runtime.spawn(core->supervisor.launch());

  // A link the desktop gave this very launch is handled once everything above is set up.
  if (!arguments.empty()) links.handle(arguments, LinkArrival::launch_arguments);

  log::kelo(std::string(settings::product_name) + " " + std::string(settings::version) +
            " started");
  shell.run();
  // "Quit": the background threads stop before the shell they answer through goes away. The
  // worker is left running; the next start ends it.
  runtime.stop();
  // Requests still waiting stay unanswered: the worker sees the program end.
  core->state.approvals->drop_all_after_stop();
  return 0;
}
