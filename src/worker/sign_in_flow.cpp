// Signing this machine in to the service: a worker run that prints its progress as JSON lines,
// with the panel pinned in view until it ends.
#include "worker/sign_in_flow.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>
#include <vector>

#include "support/first_of.hpp"
#include "support/one_shot.hpp"
#include "support/path_text.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"
#include "worker/runtime_paths.hpp"

namespace kelo::worker {

namespace {

using namespace std::chrono_literals;

// How long, after the sign-in has exited, its standard error may take to reach its end (longer
// only when something it started still holds the stream).
constexpr auto stderr_grace = 2s;

// Keeps the last non-empty line the sign-in wrote on standard error, trimmed, in `last`. Runs on
// the supervisor's sequence, as the reader of `last` does.
asio::awaitable<void> collect_last_line(platform::LineReader reader,
                                        std::shared_ptr<std::string> last,
                                        OneShotSender<bool> done) {
  while (auto raw = co_await reader.next_line()) {
    const auto line = utf8::decode_lenient(*raw);
    const auto trimmed = text::trim(line);
    if (trimmed.empty()) continue;
    *last = trimmed;
  }
  done.send(true);
}

// The sentence for a sign-in that ended without success.
std::string failure_sentence(std::string last_stderr_line, const platform::ExitStatus& status) {
  std::string_view message = last_stderr_line;
  while (message.starts_with("[kelo]")) message.remove_prefix(6);
  message = text::trim(message);
  if (!message.empty()) return std::string(message);
  if (status.code == 0) return "The sign-in ended before anybody approved it.";
  return "Couldn't reach Kelo to sign in.";
}

Json object_with(const char* key, Json value) {
  Json out = Json::object();
  out[key] = std::move(value);
  return out;
}

}  // namespace

SignInFlow::SignInFlow(kelo::Runtime& runtime, std::shared_ptr<const Sequence> sequence,
                       std::shared_ptr<ShellGate> shell, std::filesystem::path resources)
    : runtime_(runtime),
      sequence_(std::move(sequence)),
      shell_(std::move(shell)),
      resources_(std::move(resources)) {}

void SignInFlow::forget(std::uint64_t serial) {
  sequence_->check();
  if (running_ && running_->serial == serial) running_.reset();
}

asio::awaitable<void> SignInFlow::read(std::shared_ptr<SignInFlow> self,
                                       std::shared_ptr<platform::ChildProcess> child,
                                       platform::LineReader out,
                                       std::optional<platform::LineReader> err,
                                       std::uint64_t serial) {
  self->sequence_->check();
  auto last = std::make_shared<std::string>();
  auto [done_sender, done] = make_one_shot<bool>();
  if (err) {
    self->sequence_->spawn(collect_last_line(std::move(*err), last, std::move(done_sender)));
  } else {
    done_sender.send(true);
  }

  bool signed_in = false;
  while (auto raw = co_await out.next_line()) {
    const auto line = utf8::decode_lenient(*raw);
    auto value = parse_whole(text::trim(line));
    if (!value) continue;
    const auto flag = value->is_object() ? value->find("signedIn") : value->end();
    if (value->is_object() && flag != value->end() && *flag == true) {
      signed_in = true;
      self->shell_->with_shell([](Shell& shell) { shell.show_panel(); });
    }
    self->shell_->emit("kelo://signin", compact(*value));
  }
  const auto status = co_await child->wait();
  self->forget(serial);

  if (!signed_in) {
    asio::steady_timer grace(co_await asio::this_coro::executor, stderr_grace);
    (void)co_await first_of(done.receive(), grace.async_wait(asio::use_awaitable));
    self->shell_->emit("kelo://signin",
                       compact(object_with("error", failure_sentence(*last, status))));
  }
  self->shell_->with_shell([&](Shell& shell) { self->pin_.unpin(shell); });
  self->shell_->emit("kelo://signin", compact(object_with("done", true)));
}

asio::awaitable<Reply> SignInFlow::start() {
  cancel();

  const auto paths = locate_runtime(resources_);
  if (!paths) co_return std::unexpected(paths.error());
  const std::vector<std::string> argv{utf8_of(paths->node), utf8_of(paths->script), "signin",
                                      "--no-browser"};
  auto spawned = platform::ChildProcess::spawn(runtime_.executor(), argv);
  if (!spawned)
    co_return std::unexpected<std::string>("could not start the sign-in: " + spawned.error());
  auto child = std::move(*spawned);
  const auto serial = ++last_serial_;
  running_ = Running{child, serial};
  shell_->with_shell([this](Shell& shell) { pin_.pin(shell); });

  auto out = child->take_stdout();
  if (!out) {
    // Nothing will ever end this sign-in on its own: end it now and put the panel back.
    forget(serial);
    child->end_tree();
    (void)co_await child->wait();
    shell_->with_shell([this](Shell& shell) { pin_.unpin(shell); });
    co_return std::unexpected<std::string>("the sign-in said nothing");
  }
  sequence_->spawn(read(shared_from_this(), child, std::move(*out), child->take_stderr(), serial));
  co_return nullptr;
}

void SignInFlow::cancel() {
  sequence_->check();
  if (auto running = std::exchange(running_, std::nullopt)) running->child->end_tree();
}

}  // namespace kelo::worker
