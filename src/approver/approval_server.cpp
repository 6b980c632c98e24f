#include "approver/approval_server.hpp"

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include "approver/approval_connection.hpp"
#include "platform/local_endpoint.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"

namespace kelo::approver {

asio::awaitable<void> ApprovalServer::serve() {
  return run(runtime_, approvals_, shell_, path_, ready_, open_connections_);
}

asio::awaitable<void> ApprovalServer::run(Runtime& runtime,
                                          std::shared_ptr<PendingApprovals> approvals, Shell& shell,
                                          std::optional<std::string> given, Ready ready,
                                          Count open) {
  auto executor = co_await asio::this_coro::executor;

  auto path =
      given ? std::expected<std::string, std::string>(*given) : platform::approver_endpoint();
  auto listener =
      path ? platform::LocalListener::open(executor, *path)
           : std::expected<platform::LocalListener, std::string>(std::unexpected(path.error()));
  if (!listener) {
    log::kelo("could not open the approval pipe: " + listener.error());
    if (ready) ready(std::unexpected(listener.error()));
    co_return;
  }
  log::kelo("approvals: " + listener->name());
  if (ready) ready(listener->name());

  for (;;) {
    auto stream = co_await listener->accept();
    if (!stream) {
      log::kelo("the approval pipe stopped: " + stream.error());
      co_return;
    }
    // Each connection on a strand of its own: the request's answer and the client's next word
    // race each other, and the race must not be run on two threads at once.
    ++*open;
    asio::co_spawn(asio::make_strand(executor),
                   serve_connection(std::move(*stream), approvals, shell, runtime),
                   [open](std::exception_ptr failure) {
                     if (failure) log_task_failure(failure);
                     --*open;
                   });
  }
}

}  // namespace kelo::approver
