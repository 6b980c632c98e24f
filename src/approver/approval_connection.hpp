// One connection to the approval endpoint, from request line to reply or withdrawal.
#pragma once

#include <asio/awaitable.hpp>
#include <memory>

#include "approver/pending_approvals.hpp"
#include "platform/local_endpoint.hpp"
#include "shell/shell.hpp"
#include "support/runtime.hpp"

namespace kelo::approver {

// Reads the request, gives it its arrival token (and a file tool's call whether its target lies
// inside its folder, found out on `runtime`'s blocking pool), shows it to the page and waits,
// with no time limit, for an answer or for the client to go away. A folder asked for ("pick")
// and allowed is then chosen in the desktop's chooser. Only this user's processes are heard; a
// malformed request is closed without a reply.
asio::awaitable<void> serve_connection(platform::LocalStream stream,
                                       std::shared_ptr<PendingApprovals> approvals, Shell& shell,
                                       Runtime& runtime);

}  // namespace kelo::approver
