// Starting, watching, restarting and stopping the worker, and ending one left by an earlier run.
#include <algorithm>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <vector>

#include "platform/process_tree.hpp"
#include "support/log.hpp"
#include "support/one_shot.hpp"
#include "support/utf8.hpp"
#include "worker/home.hpp"
#include "worker/runtime_paths.hpp"
#include "worker/supervision.hpp"

namespace kelo::worker {

namespace {

using namespace std::chrono_literals;

constexpr const char* not_paired_message =
    "This machine isn't paired with anything, so there is nothing to start.";

// A worker that lived less than this is restarted after a growing delay.
constexpr std::chrono::milliseconds short_life = 60s;
constexpr std::uint64_t first_delay_ms = 1000;
constexpr std::uint64_t longest_delay_ms = 30000;

// Ends the stored worker (that process alone) and waits until it has gone. Called with the
// worker state locked.
asio::awaitable<void> end_child(WorkerState& state) {
  if (auto child = std::exchange(state.child, nullptr)) {
    child->kill();
    co_await child->wait();
  }
}

asio::awaitable<void> read_lines(const std::shared_ptr<Supervision>& self,
                                 platform::LineReader& reader) {
  while (auto raw = co_await reader.next_line()) {
    if (self->closed()) co_return;
    // The worker's lines are read leniently like all its output: a stray byte becomes U+FFFD
    // instead of ending the reader and leaving the worker blocked on a full pipe.
    auto line = utf8::decode_lenient(*raw);
    log::worker(line);
    co_await self->handle_line(std::move(line));
  }
}

asio::awaitable<void> read_worker_stdout(std::shared_ptr<Supervision> self,
                                         platform::LineReader reader,
                                         OneShotSender<bool> stdout_done) {
  co_await read_lines(self, reader);
  stdout_done.send(true);
}

}  // namespace

asio::awaitable<void> read_worker_stderr(std::shared_ptr<Supervision> self,
                                         platform::LineReader reader, std::uint64_t generation,
                                         std::chrono::milliseconds started,
                                         OneShotReceiver<bool> stdout_done) {
  co_await read_lines(self, reader);
  // The worker may have written its last lines just before it ended: a login run prints
  // "paired." and exits. Those lines decide what the restart does, so they are handled first.
  co_await stdout_done.receive();
  if (!self->closed()) co_await self->watch_exit(generation, started);
}

asio::awaitable<StartResult> Supervision::start(std::optional<std::string> broker,
                                                std::optional<std::string> nonce) {
  auto serialised = co_await start_mutex_.lock();
  co_return co_await start_locked(std::move(broker), std::move(nonce));
}

asio::awaitable<StartResult> Supervision::start_locked(std::optional<std::string> broker,
                                                       std::optional<std::string> nonce) {
  if (closed())
    co_return std::unexpected<std::string>("could not start the worker: Kelo is closing");
  if (!broker) {
    auto guard = co_await state_->mutex.lock();
    if (!state_->status.paired) co_return std::unexpected(not_paired_message);
  }

  std::uint64_t generation = 0;
  {
    auto guard = co_await state_->mutex.lock();
    co_await end_child(*state_);
    state_->pairing = PairingProgress{};
    state_->status.paused = false;
    generation = ++state_->generation;
  }

  const auto paths = locate_runtime(resources_);
  if (!paths) co_return std::unexpected(paths.error());
  std::vector<std::string> argv{paths->node.string(), paths->script.string()};
  if (broker) {
    argv.insert(argv.end(), {"login", "--no-browser", "--broker", *broker});
    if (nonce) argv.insert(argv.end(), {"--pair-nonce", *nonce});
  }

  co_await clean_stale_worker();

  auto spawned = platform::ChildProcess::spawn(runtime_.executor(), argv);
  if (!spawned)
    co_return std::unexpected<std::string>("could not start the worker: " + spawned.error());
  auto child = std::move(*spawned);
  write_pid_file(child->id());

  auto out = child->take_stdout();
  auto err = child->take_stderr();
  {
    auto guard = co_await state_->mutex.lock();
    // Starts and stops never overlap, so nothing else can have stored a worker meanwhile.
    co_await end_child(*state_);
    state_->child = child;
    state_->status.running = true;
    state_->status.broker = broker;
  }
  const auto started = clock_->now();
  auto self = shared_from_this();
  auto [stdout_done, stdout_handled] = make_one_shot<bool>();
  if (out) runtime_.spawn(read_worker_stdout(self, std::move(*out), std::move(stdout_done)));
  if (err) {
    runtime_.spawn(
        read_worker_stderr(self, std::move(*err), generation, started, std::move(stdout_handled)));
  }
  co_return StartResult{};
}

asio::awaitable<void> Supervision::watch_exit(std::uint64_t generation,
                                              std::chrono::milliseconds started) {
  std::chrono::milliseconds delay{};
  StatusCopy exited;
  {
    auto guard = co_await state_->mutex.lock();
    if (state_->generation != generation) co_return;
    state_->status.running = false;
    const auto lived = clock_->now() - started;
    std::uint64_t next = first_delay_ms;
    if (lived < short_life) {
      next =
          std::clamp<std::uint64_t>(state_->restart_delay_ms * 2, first_delay_ms, longest_delay_ms);
    }
    state_->restart_delay_ms = next;
    delay = std::chrono::milliseconds(next);
    exited = copy_status();
  }
  publish(std::move(exited));

  co_await clock_->sleep(delay);
  if (closed()) co_return;

  StartResult restarted;
  {
    // The generation is checked with starts held off, so a start or stop that came during the
    // wait always wins over this restart.
    auto serialised = co_await start_mutex_.lock();
    {
      auto guard = co_await state_->mutex.lock();
      if (state_->generation != generation) co_return;
    }
    restarted = co_await start_locked(std::nullopt, std::nullopt);
  }
  if (restarted || closed()) co_return;
  StatusCopy failed;
  {
    auto guard = co_await state_->mutex.lock();
    state_->status.last_line = "could not restart the worker: " + restarted.error();
    failed = copy_status();
  }
  publish(std::move(failed));
}

asio::awaitable<void> Supervision::stop() {
  auto serialised = co_await start_mutex_.lock();
  auto guard = co_await state_->mutex.lock();
  co_await end_child(*state_);
  delete_pid_file();
  ++state_->generation;
  state_->pairing = PairingProgress{};
  state_->status = Status{};
}

asio::awaitable<void> Supervision::clean_stale_worker() {
  const auto content = read_pid_file();
  if (!content.readable) co_return;
  // A worker is recorded right after it starts: a process that began later is not ours.
  if (!content.pid || !platform::is_worker_process(*content.pid, content.written)) {
    delete_pid_file();
    co_return;
  }
  const auto pid = *content.pid;
  platform::end_process_tree(pid);
  bool still_there = true;
  asio::steady_timer timer(runtime_.executor());
  for (int check = 0; check < 15 && still_there; ++check) {
    timer.expires_after(100ms);
    co_await timer.async_wait(asio::use_awaitable);
    still_there = platform::is_worker_process(pid);
  }
  if (still_there) platform::end_process_tree(pid);
  delete_pid_file();
}

asio::awaitable<void> Supervision::launch() {
  co_await clean_stale_worker();
  co_await probe();
  // A copy without its worker (a package installed without the service's worker) says so in
  // the panel too: the line reads as the worker's own "[kelo]" lines do, so the status header
  // shows it as the worker's last word.
  if (const auto runtime = locate_runtime(resources_); !runtime) {
    StatusCopy missing;
    {
      auto guard = co_await state_->mutex.lock();
      state_->status.last_line = "[kelo] " + runtime.error();
      missing = copy_status();
    }
    publish(std::move(missing));
  }
  const auto started = co_await start(std::nullopt, std::nullopt);
  if (!started) log::kelo("the worker did not start: " + started.error());
}

asio::awaitable<void> Supervision::pause() {
  co_await stop();
  co_await probe();
  StatusCopy paused;
  {
    auto guard = co_await state_->mutex.lock();
    state_->status.paused = true;
    paused = copy_status();
  }
  publish(std::move(paused));
}

}  // namespace kelo::worker
