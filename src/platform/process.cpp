// The parts of child processes that are the same on every system: the line reader, the exit
// status's wording and the capturing run.
#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/this_coro.hpp>

#include "platform/process.hpp"
#include "support/log.hpp"

namespace kelo::platform {

namespace {

constexpr std::size_t read_chunk = 8192;

asio::awaitable<void> collect(std::shared_ptr<ChildProcess> child) {
  using namespace asio::experimental::awaitable_operators;
  auto out = child->take_stdout();
  auto err = child->take_stderr();
  auto read_out = out->read_to_end();
  auto read_err = err->read_to_end();
  co_await (std::move(read_out) && std::move(read_err));
  co_await child->wait();
}

}  // namespace

// Kept out of any coroutine body: GCC 12 mishandles async initiations inside one.
void collect_in_background(asio::any_io_executor executor, std::shared_ptr<ChildProcess> child) {
  asio::co_spawn(executor, collect(std::move(child)), asio::detached);
}

std::string ExitStatus::describe() const {
  if (code) return "exit code: " + std::to_string(*code);
  if (signal) {
    std::string text = "signal: " + std::to_string(*signal);
    if (const char* name = signal_name(*signal)) text += std::string(" (") + name + ")";
    if (core_dumped) text += " (core dumped)";
    return text;
  }
  return "unknown exit status";
}

LineReader::LineReader(Pipe pipe, std::size_t max_line)
    : pipe_(std::move(pipe)), max_line_(max_line) {}

asio::awaitable<void> LineReader::read_more() {
  std::array<char, read_chunk> buffer;
  auto [error, n] = co_await pipe_.read_some(buffer);
  pending_.append(buffer.data(), n);
  if (error) ended_ = true;
}

asio::awaitable<std::optional<std::string>> LineReader::next_line() {
  std::size_t scanned = 0;
  for (;;) {
    const auto lf = pending_.find('\n', scanned);
    if (lf != std::string::npos && dropping_) {
      pending_.erase(0, lf + 1);
      dropping_ = false;
      scanned = 0;
      continue;
    }
    if (lf != std::string::npos) {
      std::string line = pending_.substr(0, lf);
      pending_.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      co_return line;
    }
    if (dropping_) {
      pending_.clear();
    } else if (pending_.size() > max_line_) {
      std::string line = pending_.substr(0, max_line_);
      pending_.clear();
      dropping_ = true;
      log::kelo("a line longer than " + std::to_string(max_line_) +
                " bytes came from a child process; the rest of it was dropped");
      co_return line;
    }
    scanned = pending_.size();
    if (ended_) {
      if (pending_.empty()) co_return std::nullopt;
      co_return std::exchange(pending_, {});
    }
    co_await read_more();
  }
}

asio::awaitable<std::optional<std::string>> LineReader::next_bytes() {
  while (pending_.empty() && !ended_) co_await read_more();
  if (pending_.empty()) co_return std::nullopt;
  co_return std::exchange(pending_, {});
}

asio::awaitable<std::string> LineReader::read_to_end() {
  while (!ended_) co_await read_more();
  co_return std::exchange(pending_, {});
}

std::optional<LineReader> ChildProcess::take_stdout() {
  if (!stdout_) return std::nullopt;
  LineReader reader(std::move(*stdout_));
  stdout_.reset();
  return reader;
}

std::optional<LineReader> ChildProcess::take_stderr() {
  if (!stderr_) return std::nullopt;
  LineReader reader(std::move(*stderr_));
  stderr_.reset();
  return reader;
}

std::optional<Pipe> ChildProcess::take_stdin() {
  auto pipe = std::move(stdin_);
  stdin_.reset();
  return pipe;
}

asio::awaitable<std::expected<Captured, std::string>> run_captured(std::vector<std::string> argv,
                                                                   SpawnOptions options) {
  using namespace asio::experimental::awaitable_operators;
  auto executor = co_await asio::this_coro::executor;
  auto child = ChildProcess::spawn(executor, argv, options);
  if (!child) co_return std::unexpected(child.error());
  auto out = (*child)->take_stdout();
  auto err = (*child)->take_stderr();
  auto [out_text, err_text] = co_await (out->read_to_end() && err->read_to_end());
  const auto status = co_await (*child)->wait();
  co_return Captured{std::move(out_text), std::move(err_text), status};
}

}  // namespace kelo::platform
