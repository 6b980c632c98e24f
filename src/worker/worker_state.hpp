// Everything the worker supervisor publishes and keeps about the worker, behind one
// coroutine-aware lock. The application state holds it as a shared handle for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/process.hpp"
#include "support/async_mutex.hpp"
#include "worker/pairing_progress.hpp"
#include "worker/status_record.hpp"

namespace kelo::worker {

// The running service sign-in, if any: its process (ended through its process descriptor, never
// by a number that may have been reused), and a number telling sign-ins apart.
struct SignInProcess {
  std::shared_ptr<platform::ChildProcess> child;
  std::uint64_t serial = 0;
};

struct WorkerState {
  // Guards every member below. It may be held while an old worker is ended and awaited, never
  // across a spawn, a worker sub-command or an event.
  AsyncMutex mutex;

  Status status;
  // The worker this program started and has not yet stopped.
  std::shared_ptr<platform::ChildProcess> child;
  PairingProgress pairing;
  std::optional<SignInProcess> sign_in;
  // The last delay used before an automatic restart, in milliseconds.
  std::uint64_t restart_delay_ms = 0;
  // Moved on by every start and every stop on command; an exit watcher acts only while the
  // value it was born with is current.
  std::uint64_t generation = 0;
};

}  // namespace kelo::worker
