#include "app/window_commands.hpp"

#include "support/command_args.hpp"

namespace kelo {

void add_window_commands(CommandTable& table) {
  table.add_at_once("tint", [](const Json& args) -> Reply {
    if (auto hex = CommandArgs("tint", args).optional_text("hex"); !hex) {
      return std::unexpected(hex.error());
    }
    return nullptr;
  });
  table.add_at_once("detach", [](const Json&) -> Reply { return nullptr; });
}

}  // namespace kelo
