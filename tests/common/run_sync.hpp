// Running the core's coroutines and commands from a test's own thread.
#pragma once

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <stdexcept>

#include "support/command_table.hpp"
#include "support/runtime.hpp"

namespace kelo::test {

// Runs `task` on a strand of the runtime, as the runtime runs its own tasks, and waits for its
// result.
template <class T>
T run_sync(Runtime& runtime, asio::awaitable<T> task) {
  auto future =
      asio::co_spawn(asio::make_strand(runtime.executor()), std::move(task), asio::use_future);
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    throw std::runtime_error("the task did not finish within 30 seconds");
  }
  return future.get();
}

// Calls a command as the page does and waits for its one answer.
inline Reply call(const CommandTable& table, std::string_view name, Json args = Json::object()) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  table.call(name, std::move(args),
             [promise](Reply reply) { promise->set_value(std::move(reply)); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    throw std::runtime_error("the command did not answer within 30 seconds");
  }
  return future.get();
}

}  // namespace kelo::test
