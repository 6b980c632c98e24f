/*
 * Builds the supervisor's parts and carries calls over to them. An entry point first makes the
 * part's task, which does not run yet, then hands it to the sequence and waits for the result.
 * Because the parts' work goes through that one sequence, they can share state without a lock for
 * each. Plain functions that must run there too are wrapped in small coroutines.
 */
#include "worker/supervisor_parts.hpp"

#include <utility>

namespace kelo::worker {

namespace {

// What runs on the sequence when a caller asks for the record.
asio::awaitable<OrderedJson> copy_record(std::shared_ptr<StatusBoard> status) {
  // The copy is made when the sequence runs this body, not when the caller asks, so it does not
  // read the board in the middle of another step there. The parameter keeps the board alive until
  // then.
  co_return status->copy();
}

// Turns a plain call into a task the sequence can run. The co_return is what makes this a
// coroutine; calling sign_in->cancel() directly would run it on the caller's executor instead.
asio::awaitable<void> cancel(std::shared_ptr<SignInFlow> sign_in) {
  sign_in->cancel();
  co_return;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order listed here, and
// later parts take earlier ones: the process needs the sequence, shell and status, and the pairing
// parts need the process. Moving a declaration up could hand a part a pointer that is not yet
// built. The clock goes to one part and can be moved; resources goes to several and is not.
SupervisorParts::SupervisorParts(kelo::Runtime& runtime, Shell& shell,
                                 const std::filesystem::path& resources,
                                 std::shared_ptr<Clock> clock)
    : sequence_(std::make_shared<Sequence>(runtime)),
      shell_(std::make_shared<ShellGate>(shell)),
      status_(std::make_shared<StatusBoard>(sequence_, shell_, resources)),
      process_(std::make_shared<WorkerProcess>(runtime, sequence_, shell_, status_,
                                               std::move(clock), resources)),
      pairing_(std::make_shared<PairingFlow>(sequence_, shell_, process_, resources)),
      sign_in_(std::make_shared<SignInFlow>(runtime, sequence_, shell_, resources)),
      app_pairings_(std::make_shared<AppPairings>(sequence_, process_, status_, resources)) {}

asio::awaitable<StartResult> SupervisorParts::start(std::optional<std::string> broker,
                                                    std::optional<std::string> nonce) {
  // An asio awaitable starts suspended, so this line runs none of the start itself; the body
  // begins once the sequence takes it. The arguments are moved here because the caller has no more
  // use for them.
  auto task = process_->start(std::move(broker), std::move(nonce));
  co_return co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::stop() {
  auto task = process_->stop();
  co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::pause() {
  auto task = process_->pause();
  co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::launch() {
  auto task = process_->launch();
  co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::handle_line(std::string line) {
  auto task = process_->handle_line(std::move(line));
  co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::handle_lines(std::vector<std::string> lines) {
  // The whole batch is one task, and a line is awaited to its end before the next begins: with "a"
  // and "b", "b" waits for "a" even if "a" suspends. The lambda captures nothing on purpose. It is
  // a temporary, gone before the task runs, so captures would dangle, while parameters are kept in
  // the coroutine frame. An empty batch makes the trip and does nothing.
  auto task = [](std::shared_ptr<WorkerProcess> process,
                 std::vector<std::string> lines) -> asio::awaitable<void> {
    for (auto& line : lines) co_await process->handle_line(std::move(line));
  }(process_, std::move(lines));
  co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::probe() {
  auto task = status_->probe();
  co_await sequence_->run(std::move(task));
}

asio::awaitable<OrderedJson> SupervisorParts::status_record() {
  // The record comes back by value, so the caller can use it on its own executor while the board
  // goes on changing.
  auto task = copy_record(status_);
  co_return co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::describe(std::string url, std::optional<std::string> nonce,
                                                std::optional<std::string> want) {
  auto task = pairing_->describe(std::move(url), std::move(nonce), std::move(want));
  co_await sequence_->run(std::move(task));
}

asio::awaitable<Reply> SupervisorParts::pair(std::string broker, std::optional<std::string> nonce) {
  auto task = pairing_->pair(std::move(broker), std::move(nonce));
  co_return co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::decline_pairing(std::string broker, std::string nonce) {
  auto task = pairing_->decline(std::move(broker), std::move(nonce));
  co_await sequence_->run(std::move(task));
}

asio::awaitable<Reply> SupervisorParts::sign_in() {
  auto task = sign_in_->start();
  co_return co_await sequence_->run(std::move(task));
}

asio::awaitable<void> SupervisorParts::cancel_sign_in() {
  auto task = cancel(sign_in_);
  co_await sequence_->run(std::move(task));
}

asio::awaitable<Reply> SupervisorParts::stand_down(std::string app_id,
                                                   std::optional<std::string> environment,
                                                   bool erase) {
  // Unpairing and forgetting share this path; erase alone tells them apart.
  auto task = app_pairings_->stand_down(std::move(app_id), std::move(environment), erase);
  co_return co_await sequence_->run(std::move(task));
}

asio::awaitable<Reply> SupervisorParts::disconnect() {
  auto task = app_pairings_->disconnect();
  co_return co_await sequence_->run(std::move(task));
}

}  // namespace kelo::worker
