// The application state: the one object every command reaches. Its two members are shared
// handles that live for the whole process; no other process-wide mutable state sits here.
#pragma once

#include <memory>

#include "approver/pending_approvals.hpp"
#include "worker/worker_state.hpp"

namespace kelo {

struct AppState {
  // The worker state behind its asynchronous mutex: status record, child, pairing progress,
  // sign-in process, restart delay, generation.
  std::shared_ptr<worker::WorkerState> worker;
  // The approval requests waiting for the person's answer.
  std::shared_ptr<approver::PendingApprovals> approvals;
};

}  // namespace kelo
