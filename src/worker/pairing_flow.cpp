// Connect links: who is asking (describe), pairing with a broker, and declining.
#include "worker/pairing_flow.hpp"

#include <vector>

#include "platform/process.hpp"
#include "support/path_text.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"
#include "worker/runtime_paths.hpp"

namespace kelo::worker {

namespace {

// Keeps an absent value in the message as an explicit null instead of dropping its key.
Json text_or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

PairingFlow::PairingFlow(std::shared_ptr<const Sequence> sequence, std::shared_ptr<ShellGate> shell,
                         std::shared_ptr<WorkerProcess> process, std::filesystem::path resources)
    : sequence_(std::move(sequence)),
      shell_(std::move(shell)),
      process_(std::move(process)),
      resources_(std::move(resources)) {}

asio::awaitable<void> PairingFlow::describe(std::string url, std::optional<std::string> nonce,
                                            std::optional<std::string> want) {
  sequence_->check();
  // Stays null if the runtime is not found, the run fails or its output describes no app. None of
  // these stops the event, so the page gets an answer for the link either way.
  Json identity = nullptr;
  if (const auto paths = locate_runtime(resources_)) {
    // The link is copied into the arguments here because it is moved into the event later.
    std::vector<std::string> argv{utf8_of(paths->node), utf8_of(paths->script), "describe",
                                  "--broker", url};
    const auto run = co_await platform::run_captured(std::move(argv));
    if (run) {
      // The first JSON line decides; only an object naming an app describes one.
      const auto value = text::first_json_line(utf8::decode_lenient(run->out));
      // An object such as {"app":"Shop"} is kept whole; an array, or an object without "app",
      // leaves the identity null.
      if (value && value->is_object() && value->contains("app")) identity = *value;
    }
  }
  Json link = Json::object();
  link["url"] = std::move(url);
  link["nonce"] = text_or_null(nonce);
  link["want"] = text_or_null(want);
  link["identity"] = std::move(identity);
  shell_->emit("kelo-link", compact(link));
}

asio::awaitable<Reply> PairingFlow::pair(std::string broker, std::optional<std::string> nonce) {
  sequence_->check();
  // Blank text is turned away before the start is requested. A broker that is present but blank
  // would still select login mode, and Supervision::start_locked ends the stored worker before it
  // launches another.
  if (text::trim(utf8::decode_lenient(broker)).empty()) {
    co_return std::unexpected<std::string>(
        "Paste the connect link from the app you are connecting.");
  }
  const auto started = co_await process_->start(std::move(broker), std::move(nonce));
  if (!started) co_return std::unexpected(started.error());
  // Null means the worker was started, not that the pairing is done; that is learned later from
  // its output lines.
  co_return nullptr;
}

asio::awaitable<void> PairingFlow::decline(std::string broker, std::string nonce) {
  sequence_->check();
  // trim returns a view into the decoded temporary, which dies at the end of the statement, so the
  // text is copied into a string of its own at once.
  const std::string trimmed_broker(text::trim(utf8::decode_lenient(broker)));
  const std::string trimmed_nonce(text::trim(utf8::decode_lenient(nonce)));
  // Both values are needed to name the request being declined; if either is blank, no process is
  // run.
  if (trimmed_broker.empty() || trimmed_nonce.empty()) co_return;
  const auto paths = locate_runtime(resources_);
  if (!paths) co_return;
  // Whatever happens, the person has already said no; there is nothing to report.
  std::vector<std::string> argv{utf8_of(paths->node), utf8_of(paths->script), "decline",
                                "--broker",           trimmed_broker,         "--pair-nonce",
                                trimmed_nonce};
  (void)co_await platform::run_captured(std::move(argv));
}

}  // namespace kelo::worker
