// The status probe: a short run of the worker with "--status --json", merged into the record,
// which is then published.
#include "worker/status_board.hpp"

#include <vector>

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "support/build_system.hpp"
#include "support/log.hpp"
#include "support/path_text.hpp"
#include "support/utf8.hpp"
#include "worker/line_rules.hpp"
#include "worker/probe_answer.hpp"
#include "worker/runtime_paths.hpp"

namespace kelo::worker {

namespace {

// This build's words for the machine in the status record.
#if defined(__x86_64__)
constexpr const char* arch_word = "x86_64";
#elif defined(__aarch64__)
constexpr const char* arch_word = "aarch64";
#else
#error "Name this architecture for the status record."
#endif

}  // namespace

StatusBoard::StatusBoard(std::shared_ptr<const Sequence> sequence, std::shared_ptr<ShellGate> shell,
                         std::filesystem::path resources)
    : sequence_(std::move(sequence)), shell_(std::move(shell)), resources_(std::move(resources)) {}

// The check covers only the moment of the call. Other tasks on the sequence can change the record
// while the holder of this reference waits in a co_await.
Status& StatusBoard::record() {
  sequence_->check();
  return record_;
}

OrderedJson StatusBoard::copy() const {
  sequence_->check();
  return to_json(record_);
}

// The text is built from the whole record on the sequence; once the gate is closed, emit drops it.
void StatusBoard::publish() {
  sequence_->check();
  shell_->emit("kelo://status", to_compact_json(record_));
}

asio::awaitable<void> StatusBoard::probe() {
  sequence_->check();
  const auto paths = locate_runtime(resources_);
  // Returns without publishing, so the record stays as it was.
  if (!paths) {
    log::kelo("probe: the worker is missing from this build \u2014 cannot read status");
    co_return;
  }
  std::vector<std::string> argv{utf8_of(paths->node), utf8_of(paths->script), "--status", "--json"};
  auto run = co_await platform::run_captured(std::move(argv));
  if (!run) {
    log::kelo("probe: could not run " + utf8_of(paths->script) + ": " + run.error());
    co_return;
  }
  auto answer = find_probe_answer(utf8::decode_lenient(run->out));
  // Not a reason to stop: the machine is still filled in and published below.
  if (!answer) {
    log::kelo(no_answer_message(run->status.describe(), utf8::decode_lenient(run->err)));
  }
  auto hostname = platform::host_name();

  // Fetched after the wait, so the merge works on the record as it is now. No co_await follows
  // before publish(), so no other task on the sequence sees it half merged.
  auto& status = record();
  if (answer) {
    merge_probe(status, std::move(*answer));
    recompute_serving_flags(status);
  }
  // Replaces the whole machine entry, so its memory is empty again after each probe that gets this
  // far.
  status.machine = Machine{std::move(hostname), std::string(build_system), arch_word, std::nullopt};
  publish();
}

}  // namespace kelo::worker
