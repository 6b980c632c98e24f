/*
 * Forwards the supervisor's public calls to a shared Supervision object and holds that object's
 * gate to the shell. Destroying the Supervisor closes the gate but does not end tasks that still
 * share the inside: they may run on, and what they emit is dropped. Status text is copied under
 * one lock and sent later, with a second lock keeping the copies in order.
 */
#include "worker/supervisor.hpp"

#include "worker/supervision.hpp"

namespace kelo::worker {

Supervision::Supervision(kelo::Runtime& runtime, Shell& shell, std::filesystem::path resources,
                         std::shared_ptr<Clock> clock, std::shared_ptr<WorkerState> state)
    : runtime_(runtime),
      shell_(shell),
      resources_(std::move(resources)),
      clock_(std::move(clock)),
      state_(std::move(state)) {}

void Supervision::emit(std::string_view event, std::string payload) {
  // Shared, so several emitters can pass at once. It is held through the shell call, which keeps
  // close() from finishing while an event is on its way.
  std::shared_lock lock(gate_);
  if (!closed_) shell_.emit(event, std::move(payload));
}

Supervision::StatusCopy Supervision::copy_status() {
  // Taken before the text is made and carried out in the result. Until that copy is published the
  // next caller blocks here, still holding the state lock, so publish soon and do not wait for the
  // state lock in between. A std::mutex must also be unlocked by the thread that locked it.
  std::unique_lock turn(publication_order_);
  return StatusCopy{to_compact_json(state_->status), std::move(turn)};
}

// The turn is released when the parameter is destroyed, after emit has returned, and also when the
// gate is closed and nothing was sent.
void Supervision::publish(StatusCopy copy) {
  emit("kelo://status", std::move(copy.text));
}

void Supervision::close() {
  // Exclusive, so this waits for running emit and with_shell calls; once it returns, neither
  // touches the shell again. Calling it from inside a with_shell callback would deadlock.
  std::unique_lock lock(gate_);
  closed_ = true;
  closed_flag_.store(true);
}

Supervisor::Supervisor(kelo::Runtime& runtime, Shell& shell, std::filesystem::path resources,
                       std::shared_ptr<Clock> clock, std::shared_ptr<WorkerState> state)
    : inside_(std::make_shared<Supervision>(
          runtime, shell, std::move(resources),
          clock ? std::move(clock) : std::make_shared<SteadyClock>(),
          state ? std::move(state) : std::make_shared<WorkerState>())) {}

Supervisor::~Supervisor() {
  inside_->close();
}

std::shared_ptr<WorkerState> Supervisor::state() const {
  return inside_->state();
}

asio::awaitable<std::expected<void, std::string>> Supervisor::start(
    std::optional<std::string> broker, std::optional<std::string> nonce) {
  // The copy lives in the coroutine frame and keeps the inside alive if the Supervisor is
  // destroyed while this call is suspended. The methods below do the same.
  auto inside = inside_;
  co_return co_await inside->start(std::move(broker), std::move(nonce));
}

asio::awaitable<void> Supervisor::probe() {
  auto inside = inside_;
  co_await inside->probe();
}

asio::awaitable<OrderedJson> Supervisor::status_record() {
  auto inside = inside_;
  co_return co_await inside->status_record();
}

asio::awaitable<void> Supervisor::describe(std::string url, std::optional<std::string> nonce,
                                           std::optional<std::string> want) {
  auto inside = inside_;
  co_await inside->describe(std::move(url), std::move(nonce), std::move(want));
}

asio::awaitable<void> Supervisor::stop() {
  auto inside = inside_;
  co_await inside->stop();
}

asio::awaitable<void> Supervisor::launch() {
  auto inside = inside_;
  co_await inside->launch();
}

asio::awaitable<void> Supervisor::handle_line(std::string line) {
  auto inside = inside_;
  co_await inside->handle_line(std::move(line));
}

}  // namespace kelo::worker
