// The approval endpoint: a local socket on which the worker asks for the person's consent, one
// request line per connection, one reply line back.
#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "approver/pending_approvals.hpp"
#include "shell/shell.hpp"
#include "support/runtime.hpp"

namespace kelo::approver {

class ApprovalServer {
 public:
  // Told once whether the endpoint opened: its path, or why it could not.
  using Ready = std::function<void(std::expected<std::string, std::string>)>;

  // Listens at `path`, or where the environment says when none is given (KELO_APPROVER_SOCKET,
  // else kelo-approver in the user's runtime folder).
  // `runtime` serves the connections' blocking work (looking at the disk) and must outlive
  // them.
  ApprovalServer(Runtime& runtime, std::shared_ptr<PendingApprovals> approvals, Shell& shell,
                 std::optional<std::string> path = std::nullopt, Ready ready = nullptr)
      : runtime_(runtime),
        approvals_(std::move(approvals)),
        shell_(shell),
        path_(std::move(path)),
        ready_(std::move(ready)) {}

  // Opens the endpoint ("[kelo] approvals: <path>") and serves each connection as a task of its
  // own until the endpoint fails ("[kelo] the approval pipe stopped: …"). When it cannot open
  // ("[kelo] could not open the approval pipe: …") the program runs on without approvals.
  // The task needs nothing of this object: it may go as soon as serve() has returned.
  asio::awaitable<void> serve();

  // The connections being served: each counts from when it is taken until its task has ended,
  // which is after its last event.
  std::size_t open_connections() const { return open_connections_->load(); }

 private:
  using Count = std::shared_ptr<std::atomic<std::size_t>>;
  static asio::awaitable<void> run(Runtime& runtime, std::shared_ptr<PendingApprovals> approvals,
                                   Shell& shell, std::optional<std::string> path, Ready ready,
                                   Count open);

  Runtime& runtime_;
  std::shared_ptr<PendingApprovals> approvals_;
  Shell& shell_;
  std::optional<std::string> path_;
  Ready ready_;
  Count open_connections_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace kelo::approver
