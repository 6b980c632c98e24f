#include "update/update_commands.hpp"

namespace kelo::update {

void add_update_commands(CommandTable& table, WaitingUpdate& waiting, Shell& shell) {
  table.add_at_once("update_waiting", [&waiting](const Json&) -> Reply {
    if (auto version = waiting.version()) return OrderedJson(std::move(*version));
    return nullptr;
  });
  // The restart ends this process, so the page never sees an answer; should the shell come
  // back without restarting, the call settles with null rather than hanging.
  table.add_at_once("restart_to_update", [&shell](const Json&) -> Reply {
    shell.restart();
    return nullptr;
  });
}

}  // namespace kelo::update
