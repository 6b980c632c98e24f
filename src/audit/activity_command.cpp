#include "audit/activity_command.hpp"

#include <asio/detached.hpp>

#include "audit/activity_feed.hpp"
#include "worker/home.hpp"

namespace kelo::audit {

void add_activity_command(CommandTable& table, Runtime& runtime) {
  table.add("activity", [&runtime](Json) -> asio::awaitable<Reply> {
    co_return co_await runtime.run_blocking([&runtime] {
      return activity_reply(worker::kelo_home() / "audit.log", process_tally(),
                            post_to_blocking_pool(runtime));
    });
  });
}

PostToPool post_to_blocking_pool(Runtime& runtime) {
  return [&runtime](std::function<void()> task) {
    asio::co_spawn(runtime.executor(), runtime.run_blocking(std::move(task)), asio::detached);
  };
}

}  // namespace kelo::audit
