#include "shell/tray_state_word.hpp"

namespace kelo {

namespace {

bool is_true(const Json& status, const char* key) {
  if (!status.is_object()) return false;
  const auto found = status.find(key);
  return found != status.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

std::string tray_state_word(const Json& status) {
  if (is_true(status, "paused")) return "Paused";
  if (!is_true(status, "paired")) return "No machine connected";
  if (is_true(status, "running") && is_true(status, "connected")) return "Serving";
  if (is_true(status, "running")) return "Not reaching the broker";
  return "Worker stopped";
}

std::optional<TrayMachineChoice> tray_machine_choice(const Json& status) {
  if (!is_true(status, "paired")) return std::nullopt;
  if (is_true(status, "running")) return TrayMachineChoice{"Pause", "pause"};
  return TrayMachineChoice{"Resume", "reconnect"};
}

}  // namespace kelo
