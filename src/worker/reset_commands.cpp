/*
 * Registers fixed answers for three commands: two coroutine handlers that return an error
 * sentence, and one plain handler that replies false without waiting.
 */
#include "worker/reset_commands.hpp"

namespace kelo::worker {

namespace {
constexpr const char* not_in_release = "Not in a release build.";
}

void add_reset_commands(CommandTable& table) {
  table.add("dev_reset",
            [](Json) -> asio::awaitable<Reply> { co_return std::unexpected(not_in_release); });
  table.add("dev_restore",
            [](Json) -> asio::awaitable<Reply> { co_return std::unexpected(not_in_release); });
  table.add_at_once("dev_can_restore", [](const Json&) -> Reply { return false; });
}

}  // namespace kelo::worker
