// Each worker line: the marker rules applied under the lock, then the events, then (after a
// completed pairing) a fresh probe before the reader goes on.
#include "worker/line_rules.hpp"
#include "worker/supervision.hpp"

namespace kelo::worker {

asio::awaitable<void> Supervision::handle_line(std::string line) {
  const bool probe_after = asks_for_probe(line);
  std::optional<std::string> pairing_payload;
  StatusCopy status;
  {
    auto guard = co_await state_->mutex.lock();
    if (apply_line(line, state_->status, state_->pairing)) {
      pairing_payload = compact(to_json(state_->pairing));
    }
    status = copy_status();
  }
  if (pairing_payload) emit("kelo://pairing", std::move(*pairing_payload));
  publish(std::move(status));
  if (probe_after) co_await probe();
}

}  // namespace kelo::worker
