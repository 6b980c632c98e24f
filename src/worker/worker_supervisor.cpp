/*
 * Forwards calls to one shared SupervisorParts object, which does the actual work. Each coroutine
 * here copies the `parts_` pointer into its own frame before it awaits, so the parts live until
 * the call finishes even when the supervisor is destroyed while it is suspended. An
 * asio::awaitable does not run until it is awaited or spawned, so the supervisor must still exist
 * when the call first runs.
 */
#include "worker/worker_supervisor.hpp"

#include "worker/supervisor_parts.hpp"

namespace kelo::worker {

WorkerSupervisor::WorkerSupervisor(kelo::Runtime& runtime, Shell& shell,
                                   std::filesystem::path resources, std::shared_ptr<Clock> clock)
    : parts_(std::make_shared<SupervisorParts>(
          runtime, shell, resources, clock ? std::move(clock) : std::make_shared<SteadyClock>())) {}

WorkerSupervisor::~WorkerSupervisor() {
  // Calls under way may still hold the parts, so dropping `parts_` need not destroy them; they are
  // closed explicitly instead of relying on their destruction.
  parts_->close();
}

asio::awaitable<std::expected<void, std::string>> WorkerSupervisor::start(
    std::optional<std::string> broker, std::optional<std::string> nonce) {
  auto parts = parts_;
  co_return co_await parts->start(std::move(broker), std::move(nonce));
}

asio::awaitable<void> WorkerSupervisor::probe() {
  auto parts = parts_;
  co_await parts->probe();
}

asio::awaitable<OrderedJson> WorkerSupervisor::status_record() {
  auto parts = parts_;
  co_return co_await parts->status_record();
}

asio::awaitable<void> WorkerSupervisor::describe(std::string url, std::optional<std::string> nonce,
                                                 std::optional<std::string> want) {
  auto parts = parts_;
  co_await parts->describe(std::move(url), std::move(nonce), std::move(want));
}

asio::awaitable<void> WorkerSupervisor::stop() {
  auto parts = parts_;
  co_await parts->stop();
}

asio::awaitable<void> WorkerSupervisor::launch() {
  auto parts = parts_;
  co_await parts->launch();
}

asio::awaitable<void> WorkerSupervisor::handle_line(std::string line) {
  auto parts = parts_;
  co_await parts->handle_line(std::move(line));
}

asio::awaitable<void> WorkerSupervisor::handle_lines(std::vector<std::string> lines) {
  auto parts = parts_;
  co_await parts->handle_lines(std::move(lines));
}

}  // namespace kelo::worker
