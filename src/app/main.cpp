// Kelo's entry: builds the core, starts the background tasks in their fixed order and runs
// until asked to stop.
#include <csignal>
#include <string>

#include "app/window_commands.hpp"
#include "kelo/settings.hpp"
#include "support/command_table.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"
#include "worker/reset_commands.hpp"

int main() {
  using namespace kelo;
  // Writes to a peer that went away fail with an error instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);

  Runtime runtime;
  CommandTable commands(runtime);
  worker::add_reset_commands(commands);
  add_window_commands(commands);

  log::kelo(std::string(settings::product_name) + " " + std::string(settings::version) +
            " started");
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
