// The activity feed on a large audit log: the first call of a run, which reads every byte of a
// 1 GiB log into the last-use tally, against `wc -l` on the same file, the two in turns; and a
// later call that finds 1,000 appended lines.
//
// The log is written once into a temporary folder (about 1 GiB; removed at the end), with
// realistic lines of which about a third name an app. Both sides read it from the page cache.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "audit/activity_command.hpp"
#include "audit/activity_feed.hpp"
#include "common/temp_folder.hpp"

namespace {

using namespace kelo;

constexpr std::uint64_t log_bytes = 1ull << 30;

// One audit line of the kinds the worker writes; every third one names an app.
std::string audit_line(std::uint64_t i) {
  const std::string n = std::to_string(i);
  const std::string at = "2025-06-" + std::to_string(10 + i % 18) + "T" +
                         std::to_string(10 + i % 13) + ":" + std::to_string(10 + i % 49) +
                         ":00.000Z";
  const std::string app =
      i % 3 == 0 ? R"("appId":"app-)" + std::to_string(i % 11) + R"(","app":"Site builder",)" : "";
  switch (i % 6) {
    case 0:
    case 3:
      return R"({"at":")" + at + R"(",)" + app + R"("event":"tool","runId":"run-)" + n +
             R"(","runtime":"claude","tool":"Read","input":{"file_path":"/home/me/work/site/src/components/panel)" +
             n + R"(.tsx","limit":400},"decision":"allow","via":"policy"})";
    case 1:
    case 4:
      return R"({"at":")" + at + R"(",)" + app + R"("event":"tool","runId":"run-)" + n +
             R"(","runtime":"codex","tool":"Bash","input":{"command":"npm run build -- --filter=web \u0026\u0026 npm test"},"cwd":"/home/me/work/site","decision":"ask","reason":"needs the network"})";
    case 2:
      return R"({"at":")" + at + R"(",)" + app + R"("kind":"run","runId":"run-)" + n +
             R"(","task":"Fix the login form so the error text shows under the field \u2014 item )" +
             n + R"("})";
    default:
      return R"({"at":")" + at + R"(",)" + app +
             R"("event":"op","kind":"git.push","branch":"fix-)" + n + R"(","ok":true})";
  }
}

struct BigLog {
  test::TempFolder folder;
  std::filesystem::path path = folder / "audit.log";
  std::uint64_t next_line = 0;

  BigLog() {
    std::ofstream out(path, std::ios::binary);
    std::string buffer;
    std::uint64_t written = 0;
    while (written < log_bytes) {
      buffer.clear();
      while (buffer.size() < (1u << 20)) buffer += audit_line(next_line++) + "\n";
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      written += buffer.size();
    }
  }

  void append_lines(int count) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int i = 0; i < count; ++i) out << audit_line(next_line++) << '\n';
  }
};

BigLog& big_log() {
  static BigLog log;
  return log;
}

// The tally posts the parts of a long pass to the runtime's blocking pool, as in the program.
const audit::PostToPool& blocking_pool() {
  static Runtime runtime;
  static const audit::PostToPool post = [](std::function<void()> part) {
    runtime.post_blocking(std::move(part));
  };
  return post;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// CPU seconds so far: this process's (every thread, the pool's included) or its waited-for
// children's.
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double first_call_ratio = 0;

// `wc -l` and a first call in turns, so that both meet the same load on a shared machine; the
// figure is the median of each turn's ratio.
void FirstCallAgainstWc(benchmark::State& state) {
  const std::string command = "wc -l '" + big_log().path.string() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) state.SkipWithError("wc failed");  // warms the cache
  std::vector<double> wc, first, ratios, wc_cpu, first_cpu;
  std::uint64_t lines = 0;
  for (auto _ : state) {
    const double children_before = cpu_seconds(RUSAGE_CHILDREN);
    wc.push_back(seconds_of([&] {
      if (std::system(command.c_str()) != 0) state.SkipWithError("wc failed");
    }));
    wc_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - children_before);
    audit::ActivityTally fresh;  // as in a new run of the program
    const double own_before = cpu_seconds(RUSAGE_SELF);
    first.push_back(seconds_of([&] {
      const auto reply = audit::activity_reply(big_log().path, fresh, blocking_pool());
      lines = reply["total"].get<std::uint64_t>();
      benchmark::DoNotOptimize(reply);
    }));
    first_cpu.push_back(cpu_seconds(RUSAGE_SELF) - own_before);
    ratios.push_back(first.back() / wc.back());
    state.SetIterationTime(first.back());
  }
  first_call_ratio = median(ratios);
  state.counters["wc_ms"] = median(wc) * 1e3;
  state.counters["first_ms"] = median(first) * 1e3;
  state.counters["ratio"] = first_call_ratio;
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["lines"] = static_cast<double>(lines);
  // CPU time, which a loaded machine inflates far less than wall time: the first call's on all
  // cores against `wc -l`'s on one.
  state.counters["wc_cpu_ms"] = median(wc_cpu) * 1e3;
  state.counters["first_cpu_ms"] = median(first_cpu) * 1e3;
}

void LaterCallWith1000AppendedLines(benchmark::State& state) {
  audit::ActivityTally tally;
  audit::activity_reply(big_log().path, tally, blocking_pool());  // the first call of the run
  for (auto _ : state) {
    state.PauseTiming();
    big_log().append_lines(1000);
    state.ResumeTiming();
    benchmark::DoNotOptimize(audit::activity_reply(big_log().path, tally, blocking_pool()));
  }
}

BENCHMARK(FirstCallAgainstWc)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(LaterCallWith1000AppendedLines)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (first_call_ratio > 0) {
    std::cout << "first activity call / wc -l on the same 1 GiB log, median of the turns: "
              << first_call_ratio << " (target: 1.1 or less)\n";
  }
  return 0;
}
