#include "audit/activity_command.hpp"

#include "audit/activity_feed.hpp"
#include "worker/home.hpp"

namespace kelo::audit {

void add_activity_command(CommandTable& table, Runtime& runtime) {
  table.add("activity", [&runtime](Json) -> asio::awaitable<Reply> {
    co_return co_await runtime.run_blocking([&runtime] {
      return activity_reply(
          worker::kelo_home() / "audit.log", process_tally(),
          [&runtime](std::function<void()> part) { runtime.post_blocking(std::move(part)); });
    });
  });
}

}  // namespace kelo::audit
