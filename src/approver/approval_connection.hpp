// One connection to the approval endpoint, from request line to reply or withdrawal.
#pragma once

#include <asio/awaitable.hpp>
#include <memory>

#include "approver/pending_approvals.hpp"
#include "platform/local_endpoint.hpp"
#include "shell/shell.hpp"

namespace kelo::approver {

// Reads the request and settles it: a folder request through the chooser; any other is shown to
// the page and waits, with no time limit, for an answer or for the client to go away. Only this
// user's processes are heard; a malformed request is closed without a reply.
asio::awaitable<void> serve_connection(platform::LocalStream stream,
                                       std::shared_ptr<PendingApprovals> approvals, Shell& shell);

}  // namespace kelo::approver
