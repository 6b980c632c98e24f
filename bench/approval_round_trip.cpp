// One approval's round trip through the real socket while 1,000 others wait: the request line
// written, the kelo://approval event seen, answer_approval called, the reply line read.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "approver/approval_commands.hpp"
#include "approver/approval_server.hpp"
#include "common/temp_folder.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"
#include "windowless_shell.hpp"

namespace {

using namespace kelo;
using Clock = std::chrono::steady_clock;

// A shell that hands each shown request's id to whoever waits for it.
class HandOffShell : public WindowlessShell {
 public:
  void emit(std::string_view event, std::string payload) override {
    if (event != "kelo://approval") return;
    auto id = Json::parse(payload)["approvalId"].get<std::string>();
    {
      std::lock_guard lock(mutex_);
      shown_.push_back(std::move(id));
    }
    changed_.notify_all();
  }
  std::string next_shown() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !shown_.empty(); })) {
      throw std::runtime_error("no request was shown");
    }
    auto id = std::move(shown_.front());
    shown_.pop_front();
    return id;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> shown_;
};

int connect_to(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("could not connect");
  }
  return fd;
}

void send_line(int fd, const std::string& line) {
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    throw std::runtime_error("could not send");
  }
}

std::string read_reply(int fd) {
  std::string reply;
  char buffer[512];
  while (reply.empty() || reply.back() != '\n') {
    const auto got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) throw std::runtime_error("no reply");
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  return reply;
}

void ApprovalRoundTrip(benchmark::State& state) {
  const auto waiting = static_cast<int>(state.range(0));
  test::TempFolder folder;
  const auto path = (folder / "approver.sock").string();
  HandOffShell shell;
  auto approvals = std::make_shared<approver::PendingApprovals>();
  Runtime runtime;
  CommandTable table(runtime);
  approver::add_approval_commands(table, approvals, shell, [](std::string) {
    return []() -> asio::awaitable<std::expected<void, std::string>> {
      co_return std::expected<void, std::string>();
    }();
  });
  std::promise<void> opened;
  approver::ApprovalServer server(
      runtime, approvals, shell, path,
      [&opened](std::expected<std::string, std::string>) { opened.set_value(); });
  runtime.spawn(server.serve());
  opened.get_future().wait();

  // The requests that stay pending all along.
  std::vector<int> pending;
  for (int i = 0; i < waiting; ++i) {
    pending.push_back(connect_to(path));
    send_line(pending.back(), R"({"approvalId":"wait-)" + std::to_string(i) +
                                  R"(","tool":"Bash"})"
                                  "\n");
    shell.next_shown();
  }

  std::vector<double> micros;
  std::uint64_t round = 0;
  for (auto _ : state) {
    const auto id = "trip-" + std::to_string(round++);
    const int fd = connect_to(path);
    const auto started = Clock::now();
    send_line(fd, R"({"approvalId":")" + id +
                      R"(","tool":"Bash","input":{"command":"ls"}})"
                      "\n");
    if (shell.next_shown() != id) throw std::runtime_error("another request was shown");
    table.call("answer_approval", Json{{"approvalId", id}, {"decision", "allow"}}, [](Reply) {});
    const auto reply = read_reply(fd);
    const auto took = std::chrono::duration<double>(Clock::now() - started).count();
    ::close(fd);
    state.SetIterationTime(took);
    micros.push_back(took * 1e6);
    benchmark::DoNotOptimize(reply);
  }
  for (const int fd : pending) ::close(fd);

  std::sort(micros.begin(), micros.end());
  const auto at = [&micros](double share) {
    return micros[std::min(micros.size() - 1, static_cast<std::size_t>(share * micros.size()))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["pending"] = waiting;
  runtime.stop();
}

BENCHMARK(ApprovalRoundTrip)
    ->Arg(1000)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
