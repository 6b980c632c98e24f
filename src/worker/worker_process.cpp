// Starting, watching, restarting and stopping the worker, ending one left by an earlier run, and
// handling the lines it writes.
#include "worker/worker_process.hpp"

#include <algorithm>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>
#include <vector>

#include "platform/process_tree.hpp"
#include "support/log.hpp"
#include "support/path_text.hpp"
#include "support/utf8.hpp"
#include "worker/home.hpp"
#include "worker/line_rules.hpp"
#include "worker/runtime_paths.hpp"

namespace kelo::worker {

namespace {

using namespace std::chrono_literals;

constexpr const char* not_paired_message =
    "This machine isn't paired with anything, so there is nothing to start.";

// A worker that lived less than this is restarted after a growing delay.
constexpr std::chrono::milliseconds short_life = 60s;
constexpr std::uint64_t first_delay_ms = 1000;
constexpr std::uint64_t longest_delay_ms = 30000;

}  // namespace

WorkerProcess::WorkerProcess(kelo::Runtime& runtime, std::shared_ptr<const Sequence> sequence,
                             std::shared_ptr<ShellGate> shell, std::shared_ptr<StatusBoard> status,
                             std::shared_ptr<Clock> clock, std::filesystem::path resources)
    : runtime_(runtime),
      sequence_(std::move(sequence)),
      shell_(std::move(shell)),
      status_(std::move(status)),
      clock_(std::move(clock)),
      resources_(std::move(resources)),
      turns_(*sequence_) {}

asio::awaitable<void> WorkerProcess::end_child() {
  sequence_->check();
  if (auto child = std::exchange(child_, nullptr)) {
    child->kill();
    co_await child->wait();
  }
}

asio::awaitable<StartResult> WorkerProcess::start(std::optional<std::string> broker,
                                                  std::optional<std::string> nonce) {
  // Kept alive for as long as the turn is held, even when the runtime is torn down meanwhile.
  auto self = shared_from_this();
  auto turn = co_await turns_.take();
  co_return co_await start_in_turn(std::move(broker), std::move(nonce));
}

asio::awaitable<StartResult> WorkerProcess::start_in_turn(std::optional<std::string> broker,
                                                          std::optional<std::string> nonce) {
  sequence_->check();
  if (shell_->closed())
    co_return std::unexpected<std::string>("could not start the worker: Kelo is closing");
  if (!broker && !status_->record().paired) co_return std::unexpected(not_paired_message);

  // The new generation comes before the old worker is ended, so its exit is not taken for a
  // crash, and lines it still writes meanwhile land on the fresh pairing progress.
  const std::uint64_t generation = ++generation_;
  pairing_ = PairingProgress{};
  status_->record().paused = false;
  co_await end_child();

  const auto paths = locate_runtime(resources_);
  if (!paths) co_return std::unexpected(paths.error());
  std::vector<std::string> argv{utf8_of(paths->node), utf8_of(paths->script)};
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
  // Starts and stops take turns, so nothing else can have stored a worker meanwhile.
  child_ = child;
  auto& status = status_->record();
  status.running = true;
  status.broker = broker;

  const auto started = clock_->now();
  auto self = shared_from_this();
  auto [stdout_done, stdout_handled] = make_one_shot<bool>();
  if (out) sequence_->spawn(read_stdout(self, std::move(*out), std::move(stdout_done)));
  if (err) {
    sequence_->spawn(
        read_stderr(self, std::move(*err), generation, started, std::move(stdout_handled)));
  }
  co_return StartResult{};
}

asio::awaitable<void> WorkerProcess::read_lines(platform::LineReader& reader) {
  while (auto raw = co_await reader.next_line()) {
    if (shell_->closed()) co_return;
    // The worker's lines are read leniently like all its output: a stray byte becomes U+FFFD
    // instead of ending the reader and leaving the worker blocked on a full pipe.
    auto line = utf8::decode_lenient(*raw);
    log::worker(line);
    co_await handle_line(std::move(line));
  }
}

asio::awaitable<void> WorkerProcess::read_stdout(std::shared_ptr<WorkerProcess> self,
                                                 platform::LineReader reader,
                                                 OneShotSender<bool> stdout_done) {
  co_await self->read_lines(reader);
  stdout_done.send(true);
}

asio::awaitable<void> WorkerProcess::read_stderr(std::shared_ptr<WorkerProcess> self,
                                                 platform::LineReader reader,
                                                 std::uint64_t generation,
                                                 std::chrono::milliseconds started,
                                                 OneShotReceiver<bool> stdout_done) {
  co_await self->read_lines(reader);
  // The worker may have written its last lines just before it ended: a login run prints
  // "paired." and exits. Those lines decide what the restart does, so they are handled first.
  co_await stdout_done.receive();
  if (!self->shell_->closed()) co_await self->watch_exit(generation, started);
}

asio::awaitable<void> WorkerProcess::watch_exit(std::uint64_t generation,
                                                std::chrono::milliseconds started) {
  sequence_->check();
  if (generation_ != generation) co_return;
  status_->record().running = false;
  const auto lived = clock_->now() - started;
  std::uint64_t next = first_delay_ms;
  if (lived < short_life) {
    next = std::clamp<std::uint64_t>(restart_delay_ms_ * 2, first_delay_ms, longest_delay_ms);
  }
  restart_delay_ms_ = next;
  status_->publish();

  co_await clock_->sleep(std::chrono::milliseconds(next));
  if (shell_->closed()) co_return;

  StartResult restarted;
  {
    // The generation is checked in turn, so a start or stop that came during the wait always
    // wins over this restart.
    auto turn = co_await turns_.take();
    if (generation_ != generation) co_return;
    restarted = co_await start_in_turn(std::nullopt, std::nullopt);
  }
  if (restarted || shell_->closed()) co_return;
  status_->record().last_line = "could not restart the worker: " + restarted.error();
  status_->publish();
}

asio::awaitable<void> WorkerProcess::stop() {
  auto self = shared_from_this();
  auto turn = co_await turns_.take();
  // Forgotten before the worker is ended, as start does, so its exit is not taken for a crash.
  ++generation_;
  pairing_ = PairingProgress{};
  status_->record() = Status{};
  co_await end_child();
  delete_pid_file();
}

asio::awaitable<void> WorkerProcess::clean_stale_worker() {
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

asio::awaitable<void> WorkerProcess::launch() {
  co_await clean_stale_worker();
  co_await status_->probe();
  // A copy without its worker (a package installed without the service's worker) says so in
  // the panel too: the line reads as the worker's own "[kelo]" lines do, so the status header
  // shows it as the worker's last word.
  if (const auto located = locate_runtime(resources_); !located) {
    status_->record().last_line = "[kelo] " + located.error();
    status_->publish();
  }
  const auto started = co_await start(std::nullopt, std::nullopt);
  if (!started) log::kelo("the worker did not start: " + started.error());
}

asio::awaitable<void> WorkerProcess::pause() {
  co_await stop();
  co_await status_->probe();
  status_->record().paused = true;
  status_->publish();
}

asio::awaitable<void> WorkerProcess::handle_line(std::string line) {
  const bool probe_after = asks_for_probe(line);
  if (apply_line(line, status_->record(), pairing_)) {
    shell_->emit("kelo://pairing", compact(to_json(pairing_)));
  }
  status_->publish();
  if (probe_after) co_await status_->probe();
}

}  // namespace kelo::worker
