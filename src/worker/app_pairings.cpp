// Standing an app pairing down (and forgetting it), and disconnecting the machine.
#include "worker/app_pairings.hpp"

#include <filesystem>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/process.hpp"
#include "support/path_text.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"
#include "worker/home.hpp"
#include "worker/runtime_paths.hpp"

namespace kelo::worker {

namespace {

// The worker's count of pairings it still serves, from the first JSON line it printed.
std::optional<std::uint64_t> remaining_pairings(std::string_view output) {
  const auto value = text::first_json_line(output);
  if (!value || !value->is_object()) return std::nullopt;
  const auto remaining = value->find("remaining");
  if (remaining == value->end()) return std::nullopt;
  if (remaining->is_number_unsigned()) return remaining->get<std::uint64_t>();
  if (remaining->is_number_integer() && remaining->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(remaining->get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

AppPairings::AppPairings(std::shared_ptr<const Sequence> sequence,
                         std::shared_ptr<WorkerProcess> process,
                         std::shared_ptr<StatusBoard> status, std::filesystem::path resources)
    : sequence_(std::move(sequence)),
      process_(std::move(process)),
      status_(std::move(status)),
      resources_(std::move(resources)) {}

asio::awaitable<Reply> AppPairings::stand_down(std::string app_id,
                                               std::optional<std::string> environment, bool erase) {
  sequence_->check();
  const std::string app(text::trim(utf8::decode_lenient(app_id)));
  if (app.empty()) co_return std::unexpected<std::string>("Which app? This one has no id.");
  std::optional<std::string> env;
  if (environment) {
    std::string trimmed(text::trim(utf8::decode_lenient(*environment)));
    if (!trimmed.empty()) env = std::move(trimmed);
  }
  const auto paths = locate_runtime(resources_);
  if (!paths) co_return std::unexpected(paths.error());

  std::vector<std::string> argv{utf8_of(paths->node), utf8_of(paths->script), "forget", "--app",
                                app};
  if (env) argv.insert(argv.end(), {"--environment", *env});
  if (erase) argv.push_back("--erase");
  const auto run = co_await platform::run_captured(std::move(argv));
  if (!run)
    co_return std::unexpected<std::string>("could not stand that pairing down: " + run.error());
  if (!run->status.success()) {
    const auto decoded = utf8::decode_lenient(run->err);
    const auto refusal = text::trim(decoded);
    if (refusal.empty())
      co_return std::unexpected<std::string>("The worker refused to stand that pairing down.");
    co_return std::unexpected(std::string(refusal));
  }
  const auto remaining = remaining_pairings(utf8::decode_lenient(run->out));
  if (!remaining)
    co_return std::unexpected<std::string>("The worker did not say what happened to that pairing.");

  if (*remaining > 0) {
    // The worker serves the pairings left; the start ends the running one first.
    const auto started = co_await process_->start(std::nullopt, std::nullopt);
    if (!started) co_return std::unexpected(started.error());
    co_return nullptr;
  }
  co_await process_->stop();
  co_await status_->probe();
  status_->publish();
  co_return nullptr;
}

asio::awaitable<Reply> AppPairings::disconnect() {
  sequence_->check();
  co_await process_->stop();
  bool reset = false;
  if (const auto paths = locate_runtime(resources_)) {
    std::vector<std::string> argv{utf8_of(paths->node), utf8_of(paths->script), "--reset"};
    const auto run = co_await platform::run_captured(std::move(argv));
    reset = run && run->status.success();
  }
  if (!reset) {
    // The worker could not clear its pairing itself: empty its token file so it reads as
    // unpaired.
    const auto token = kelo_home() / "worker.json";
    std::error_code error;
    if (std::filesystem::exists(token, error)) {
      const auto written = platform::replace_file(token, "{}");
      if (!written)
        co_return std::unexpected<std::string>("could not clear the pairing: " + written.error());
    }
  }
  co_await status_->probe();
  status_->publish();
  co_return nullptr;
}

}  // namespace kelo::worker
