#include "shell/tray_choices.hpp"

#include "support/log.hpp"

namespace kelo {

void run_tray_command(const CommandTable* commands, const std::string& command) {
  if (commands == nullptr) return;
  commands->call(command, Json::object(), [command](Reply reply) {
    if (!reply) log::kelo("the tray's " + command + " failed: " + reply.error());
  });
}

void choose_tray_update(const std::function<void()>& update_chosen,
                        const std::function<void()>& restart, const std::function<void()>& show) {
  if (update_chosen) {
    update_chosen();
  } else {
    restart();
  }
  show();
}

}  // namespace kelo
