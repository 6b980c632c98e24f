// Kelo's entry: makes sure only one Kelo runs, builds the desktop shell and the core, starts the
// background tasks in their fixed order and runs the UI loop until the tray's "Quit".
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/window_commands.hpp"
#include "kelo/settings.hpp"
#include "shell/gtk/embedded_page.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/panel_commands.hpp"
#include "shell/gtk/single_instance.hpp"
#include "support/command_table.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"
#include "worker/reset_commands.hpp"

namespace {

// What a later launch (or the desktop, for a kelo: link) handed to this instance: its arguments
// without the program's name. A bare launch, an unrelated argument and a show link all bring the
// panel forward; connect links are described by the link handler once it is attached here.
void arguments_arrived(kelo::Shell& shell, const std::vector<std::string>& /*arguments*/) {
  shell.show_panel();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelo;
  // Writes to a peer that went away fail with an error instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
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

  Runtime runtime;
  CommandTable commands(runtime);

  // The desktop shell: panel, page and bridge (with the external-link opener), tray.
  gtk::GtkShellOptions options;
  options.commands = &commands;
  options.assets = gtk::embedded_page();
  options.runtime_folder = *instance_folder;
  auto built = gtk::GtkShell::build(std::move(options));
  if (!built) {
    std::fputs(("error while building " + std::string(settings::product_name) + ": " +
                built.error() + "\n")
                   .c_str(),
               stderr);
    return 1;
  }
  gtk::GtkShell& shell = **built;

  // The command table the page reaches through the bridge.
  worker::add_reset_commands(commands);
  add_window_commands(commands);
  gtk::add_panel_commands(commands, shell);

  // Set-up: links handed over by later launches arrive on the UI loop.
  if (auto listening = (*instance)->listen(
          [&shell](std::vector<std::string> handed) { arguments_arrived(shell, handed); });
      !listening) {
    log::kelo("later launches cannot reach this one: " + listening.error());
  }

  // A link the desktop gave this very launch is handled once everything above is set up.
  if (!arguments.empty()) arguments_arrived(shell, arguments);

  log::kelo(std::string(settings::product_name) + " " + std::string(settings::version) +
            " started");
  shell.run();
  // "Quit": the background threads stop before the shell they answer through goes away. The
  // worker is left running; the next start ends it.
  runtime.stop();
  return 0;
}
