// The application state: the one object every command reaches. Its member is a shared handle
// that lives for the whole process; no other process-wide mutable state sits here (the worker
// supervisor keeps the worker's state on its own sequence).
#pragma once

#include <memory>

#include "approver/pending_approvals.hpp"

namespace kelo {

struct AppState {
  // The approval requests waiting for the person's answer.
  std::shared_ptr<approver::PendingApprovals> approvals;
};

}  // namespace kelo
