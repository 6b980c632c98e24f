#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/eventually.hpp"
#include "common/fake_worker.hpp"
#include "common/run_sync.hpp"
#include "platform/process.hpp"
#include "platform/process_tree.hpp"
#include "support/text.hpp"

namespace kelo::platform {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (auto line : text::lines(text)) lines.emplace_back(line);
  return lines;
}

// True while `pid` is a process that has not finished (a zombie has finished).
bool is_alive(pid_t pid) {
  const auto stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

asio::awaitable<std::vector<std::string>> all_lines(std::vector<std::string> argv) {
  auto child = ChildProcess::spawn(co_await asio::this_coro::executor, argv);
  if (!child) throw std::runtime_error(child.error());
  auto out = (*child)->take_stdout();
  std::vector<std::string> lines;
  while (auto line = co_await out->next_line()) lines.push_back(*line);
  co_await (*child)->wait();
  co_return lines;
}

TEST(ChildProcess, ReadsLinesAcrossReadsDroppingCarriageReturnsBeforeLineFeeds) {
  Runtime runtime;
  const auto lines = test::run_sync(
      runtime, all_lines({"/bin/sh", "-c",
                          "printf 'first hal'; sleep 0.05; printf 'f\\r\\nsecond\\rstays\\n\\n'; "
                          "printf 'last without break'"}));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"first half", "second\rstays", "", "last without break"}));
}

TEST(ChildProcess, ALineLongerThan16MiBIsCutAndReadingGoesOn) {
  Runtime runtime;
  const auto lines = test::run_sync(
      runtime, all_lines({"/bin/sh", "-c",
                          "head -c 17000000 /dev/zero | tr '\\0' x; echo; echo after; "
                          "head -c 16777216 /dev/zero | tr '\\0' y; echo"}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(longest_line, 'x'));
  EXPECT_EQ(lines[1], "after");
  EXPECT_EQ(lines[2], std::string(longest_line, 'y'));
}

TEST(ChildProcess, ReadsALineLongerThanTheBufferWhole) {
  Runtime runtime;
  const auto lines = test::run_sync(
      runtime,
      all_lines({"/bin/sh", "-c", "head -c 100000 /dev/zero | tr '\\0' x; echo; echo after"}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(100000, 'x'));
  EXPECT_EQ(lines[1], "after");
}

TEST(ChildProcess, WordsTheExitStatusAsTheSystemDoes) {
  Runtime runtime;
  const std::pair<const char*, const char*> cases[] = {
      {"exit 0", "exit code: 0"},
      {"exit 1", "exit code: 1"},
      {"exit 255", "exit code: 255"},
      {"kill -KILL $$", "signal: 9 (SIGKILL)"},
      {"kill -TERM $$", "signal: 15 (SIGTERM)"},
  };
  for (const auto& [script, wording] : cases) {
    const auto run = test::run_sync(runtime, run_captured({"/bin/sh", "-c", script}));
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->status.describe(), wording) << script;
  }
}

TEST(ChildProcess, CapturesBothStreamsStartsDetachedAndWithoutInput) {
  Runtime runtime;
  const auto run =
      test::run_sync(runtime, run_captured({"/bin/sh", "-c",
                                            "echo out; echo err >&2; ps -o sid= -p $$ | tr -d ' '; "
                                            "echo $$; cat; echo input-ended"}));
  ASSERT_TRUE(run) << run.error();
  const auto lines = text_lines(run->out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "out");
  EXPECT_EQ(lines[1], lines[2]);       // the child leads a session of its own
  EXPECT_EQ(lines[3], "input-ended");  // standard input is the null device
  EXPECT_EQ(run->err, "err\n");
  EXPECT_TRUE(run->status.success());
}

// The lines `argv` prints when `input` is written to its standard input, which is then closed.
asio::awaitable<std::vector<std::string>> lines_for_input(std::vector<std::string> argv,
                                                          std::string input) {
  auto child = ChildProcess::spawn(co_await asio::this_coro::executor, argv,
                                   SpawnOptions{.input = Input::piped});
  if (!child) throw std::runtime_error(child.error());
  auto pipe = (*child)->take_stdin();
  if (!pipe) throw std::runtime_error("no input pipe");
  if ((*child)->take_stdin()) throw std::runtime_error("the input pipe was handed out twice");
  if (const auto error = co_await pipe->write_all(input)) throw std::system_error(error);
  pipe->close();
  auto out = (*child)->take_stdout();
  std::vector<std::string> lines;
  while (auto line = co_await out->next_line()) lines.push_back(*line);
  co_await (*child)->wait();
  co_return lines;
}

TEST(ChildProcess, APipedInputCarriesWhatIsWrittenAndClosingItEndsTheChildsInput) {
  Runtime runtime;
  const auto lines = test::run_sync(
      runtime, lines_for_input({"/bin/sh", "-c", "cat; echo input-ended"}, "first\nsecond\n"));
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "input-ended"}));
}

TEST(ChildProcess, ASpawnFailureIsTheSystemsSentence) {
  Runtime runtime;
  const auto run = test::run_sync(runtime, run_captured({"/no/such/program"}));
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), "No such file or directory (os error 2)");
}

TEST(ProcessTree, EndsTheProcessAndEveryDescendant) {
  Runtime runtime;
  // The child starts a grandchild that starts a great-grandchild, and reports their ids.
  auto child = ChildProcess::spawn(
      runtime.executor(), {"/bin/sh", "-c", "sh -c 'sleep 60 & echo $!; wait' & echo $!; wait"});
  ASSERT_TRUE(child);
  auto out = (*child)->take_stdout();
  std::vector<pid_t> descendants;
  for (int i = 0; i < 2; ++i) {
    auto line = test::run_sync(runtime, out->next_line());
    ASSERT_TRUE(line);
    descendants.push_back(std::stoi(*line));
  }

  end_process_tree((*child)->id());
  const auto status = test::run_sync(runtime, (*child)->wait());
  EXPECT_EQ(status.signal, SIGKILL);
  for (const pid_t pid : descendants) {
    // Orphans are reaped by init; give it a moment, then the id must be gone or a zombie.
    EXPECT_TRUE(kelo::test::eventually([pid] { return ::kill(pid, 0) != 0 || !is_alive(pid); },
                                       std::chrono::seconds(2), 20ms))
        << pid;
  }
}

TEST(ProcessTree, RecognisesNodeAndNothingElse) {
  Runtime runtime;
  auto node = ChildProcess::spawn(
      runtime.executor(), {test::node_executable().string(), "-e", "setTimeout(()=>{},60000)"});
  auto sleeper = ChildProcess::spawn(runtime.executor(), {"/bin/sleep", "60"});
  ASSERT_TRUE(node && sleeper);
  EXPECT_TRUE(is_worker_process((*node)->id()));
  EXPECT_FALSE(is_worker_process((*sleeper)->id()));
  EXPECT_FALSE(is_worker_process(0));
  (*node)->kill();
  (*sleeper)->kill();
  test::run_sync(runtime, (*node)->wait());
  test::run_sync(runtime, (*sleeper)->wait());
  EXPECT_FALSE(is_worker_process((*node)->id()));
}

TEST(ProcessTree, ANodeThatStartedAfterItsNumberWasRecordedIsNotTheWorker) {
  Runtime runtime;
  const auto before = std::chrono::system_clock::now();
  auto node = ChildProcess::spawn(
      runtime.executor(), {test::node_executable().string(), "-e", "setTimeout(()=>{},60000)"});
  ASSERT_TRUE(node);
  const auto id = (*node)->id();
  const auto started = process_start_time(id);
  ASSERT_TRUE(started);
  EXPECT_LT(std::chrono::abs(*started - before), 3s);
  EXPECT_TRUE(is_worker_process(id, std::chrono::system_clock::now()));
  // Recorded an hour ago (before a reboot, say): the number now names another program.
  EXPECT_FALSE(is_worker_process(id, before - 1h));
  (*node)->kill();
  test::run_sync(runtime, (*node)->wait());
}

TEST(ProcessTree, ThisProcessAndItsAncestorsAreNeverEnded) {
  EXPECT_TRUE(is_this_process_or_ancestor(static_cast<std::uint32_t>(::getpid())));
  EXPECT_TRUE(is_this_process_or_ancestor(static_cast<std::uint32_t>(::getppid())));
  EXPECT_FALSE(is_worker_process(static_cast<std::uint32_t>(::getpid())));
  Runtime runtime;
  auto sleeper = ChildProcess::spawn(runtime.executor(), {"/bin/sleep", "60"});
  ASSERT_TRUE(sleeper);
  EXPECT_FALSE(is_this_process_or_ancestor((*sleeper)->id()));
  // Asked to end our own tree, it ends nothing: the child lives on.
  end_process_tree(static_cast<std::uint32_t>(::getpid()));
  EXPECT_TRUE(is_alive(static_cast<pid_t>((*sleeper)->id())));
  (*sleeper)->kill();
  test::run_sync(runtime, (*sleeper)->wait());
}

}  // namespace
}  // namespace kelo::platform
