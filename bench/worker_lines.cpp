// Worker lines per second through the supervisor's line handler: on the supervisor's sequence
// each line applies the marker rules, writes the whole status record and emits it to the shell.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/fake_worker.hpp"
#include "common/run_sync.hpp"
#include "windowless_shell.hpp"
#include "worker/worker_supervisor.hpp"

namespace {

using namespace kelo;

// A shell that keeps only the count and size of the events, so the measure is the handler's and
// not the keeping of millions of records.
class CountingShell final : public WindowlessShell {
 public:
  void emit(std::string_view, std::string payload) override {
    events.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(payload.size(), std::memory_order_relaxed);
    std::lock_guard lock(mutex);
    last = std::move(payload);
  }

  std::atomic<std::size_t> events{0};
  std::atomic<std::size_t> bytes{0};
  std::mutex mutex;
  std::string last;
};

// A record the size of a machine with two served apps, two AI runtimes and a policy.
Json status_answer() {
  return Json::parse(R"({
    "version": "0.9.0", "paired": true, "broker": "wss://broker.example.invalid/ws",
    "app": {"id": "notes", "name": "Notes", "icon": null, "pairedAt": "2026-11-02T10:00:00Z"},
    "apps": [{"id": "notes", "name": "Notes", "pairedAt": "2026-11-02T10:00:00Z"},
             {"id": "mail", "name": "Mail", "pairedAt": "2026-11-03T10:00:00Z"}],
    "serving": [{"id": "notes", "name": "Notes", "environment": "staging",
                 "broker": "wss://broker.example.invalid/ws"},
                {"id": "mail", "name": "Mail", "broker": "wss://mail.example.invalid/ws"}],
    "runtimes": [{"id": "claude", "displayName": "Claude Code", "version": "2.1.0",
                  "costClass": "subscription", "authenticated": true, "models": ["sonnet", "opus"]},
                 {"id": "ollama", "displayName": "Ollama", "version": "0.5.1", "costClass": "local",
                  "authenticated": null, "choosesModel": true, "endpoint": "http://127.0.0.1:11434",
                  "modelInfo": [{"name": "qwen2.5:7b", "size": 4683087332, "parameters": "7.6B",
                                 "quantization": "Q4_K_M", "context": 32768, "family": "qwen2"}]}],
    "unusable": [{"id": "codex", "displayName": "Codex", "authHint": "Run codex login"}],
    "policy": {"path": "/home/user/.kelo/policy.json", "roots": ["/home/user/work"],
               "allowTools": ["Read", "Grep"], "askTools": ["Bash", "Edit"], "denyTools": [],
               "maxConcurrency": 2, "defaultModels": {"claude": "sonnet"}},
    "service": {"state": "running"},
    "owner": {"signedIn": true, "machineId": "m-1", "since": "2026-11-01T09:00:00Z"}
  })");
}

const char* const lines[] = {
    "[kelo] [Notes (staging)] connected to wss://broker.example.invalid/ws",
    "[kelo] run 42 started: claude sonnet in /home/user/work",
    "[kelo] connected to wss://mail.example.invalid/ws, serving Mail",
    "[kelo] run 42 finished in 12.4s",
    "[kelo] [Notes (staging)] reconnecting in 2s",
    "[kelo] heartbeat ok",
};

void BM_WorkerLines(benchmark::State& state) {
  kelo::Runtime runtime(1, 1);
  CountingShell shell;
  test::FakeWorker fake;
  fake.scenario({{"status", {{"steps", {{{"json", status_answer()}}}}}}});
  worker::WorkerSupervisor supervisor(runtime, shell, fake.resources());
  test::run_sync(runtime, supervisor.probe());

  // What one read of the worker's output hands over; the reader hands its lines to the handler
  // on the supervisor's sequence, where it runs.
  constexpr int batch = 1000;
  std::vector<std::string> read;
  for (int i = 0; i < batch; ++i) read.emplace_back(lines[i % std::size(lines)]);
  for (auto _ : state) {
    test::run_sync(runtime, supervisor.handle_lines(read));
  }
  state.SetItemsProcessed(state.iterations() * batch);
  state.counters["bytes_per_line"] =
      static_cast<double>(shell.bytes.load()) / static_cast<double>(shell.events.load());
}
// Lines per second on the wall clock; the CPU column counts every thread of the process, the
// runtime's included, so it stays comparable when other work shares the machine.
BENCHMARK(BM_WorkerLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
