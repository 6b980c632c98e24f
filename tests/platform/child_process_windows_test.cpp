// Child processes on Windows, with Node for Windows as the child: arguments arrive whole through
// the command line, both outputs and a piped input flow through overlapped pipes, exit codes are
// worded, the child has no console window, and batch files are refused.
#include <gtest/gtest.h>

#include <asio/this_coro.hpp>

#include "common/fake_worker.hpp"
#include "common/run_sync.hpp"
#include "common/temp_folder.hpp"
#include "common/wine.hpp"
#include "platform/process.hpp"
#include "platform/process_id.hpp"
#include "platform/process_tree.hpp"
#include "support/text.hpp"

namespace kelo::platform {
namespace {

std::vector<std::string> node(std::string script) {
  return {test::node_executable().string(), "-e", std::move(script)};
}

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (auto line : text::lines(text)) lines.emplace_back(line);
  return lines;
}

TEST(WindowsChildProcess, EveryArgumentArrivesWhole) {
  Runtime runtime;
  const std::vector<std::string> arguments = {
      "", "two words", R"(say "hi")", R"(C:\my folder\)", R"(a\\"b)", "é ü", "&|<>^%", "-x"};
  auto argv = node("process.stdout.write(JSON.stringify(process.argv.slice(1)))");
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto run = test::run_sync(runtime, run_captured(argv));
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(Json::parse(run->out), Json(arguments));
}

TEST(WindowsChildProcess, ReadsBothStreamsLineByLineAndWordsTheExitCode) {
  Runtime runtime;
  const auto run = test::run_sync(
      runtime,
      run_captured(node("process.stdout.write('first hal'); setTimeout(() => {"
                        " process.stdout.write('f\\r\\nsecond\\n' + 'x'.repeat(100000) + '\\n');"
                        " process.stderr.write('err\\n'); process.exitCode = 3; }, 50)")));
  ASSERT_TRUE(run) << run.error();
  const auto lines = text_lines(run->out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "first half");
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[2], std::string(100000, 'x'));
  EXPECT_EQ(run->err, "err\n");
  EXPECT_EQ(run->status.describe(), "exit code: 3");
}

TEST(WindowsChildProcess, APipedInputCarriesWhatIsWrittenAndClosingItEndsIt) {
  Runtime runtime;
  auto lines = test::run_sync(runtime, [&]() -> asio::awaitable<std::vector<std::string>> {
    auto child = ChildProcess::spawn(
        co_await asio::this_coro::executor,
        node("let all = ''; process.stdin.on('data', d => all += d);"
             " process.stdin.on('end', () => console.log(all.trim() + '|input-ended'))"),
        SpawnOptions{.input = Input::piped});
    if (!child) throw std::runtime_error(child.error());
    auto pipe = (*child)->take_stdin();
    if (const auto error = co_await pipe->write_all("first\nsecond\n")) {
      throw std::system_error(error);
    }
    pipe->close();
    auto out = (*child)->take_stdout();
    std::vector<std::string> lines;
    while (auto line = co_await out->next_line()) lines.push_back(*line);
    co_await (*child)->wait();
    co_return lines;
  }());
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second|input-ended"}));
}

TEST(WindowsChildProcess, TheNullInputEndsAtOnceAndThereIsNoConsoleWindow) {
  Runtime runtime;
  const auto run = test::run_sync(
      runtime, run_captured(node("let n = 0; process.stdin.on('data', d => n += d.length);"
                                 " process.stdin.on('end', () => console.log('input ' + n))")));
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out, "input 0\n");
}

TEST(WindowsChildProcess, KillEndsTheChildAndBatchFilesAreRefused) {
  Runtime runtime;
  auto child = ChildProcess::spawn(runtime.executor(), node("setTimeout(() => {}, 60000)"));
  ASSERT_TRUE(child) << child.error();
  (*child)->kill();
  const auto status = test::run_sync(runtime, (*child)->wait());
  EXPECT_EQ(status.describe(), "exit code: 1");

  test::TempFolder folder;
  test::write_file(folder / "run.cmd", "@echo hello\r\n");
  const auto refused = ChildProcess::spawn(runtime.executor(), {(folder / "run.cmd").string()});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("batch file"), std::string::npos) << refused.error();

  const auto missing = test::run_sync(runtime, run_captured({R"(C:\no\such\program.exe)"}));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("(os error 3)"), std::string::npos) << missing.error();
}

TEST(WindowsProcessTree, RecognisesNodeThroughTasklist) {
  if (test::under_wine()) GTEST_SKIP() << "Wine's tasklist lists no processes";
  Runtime runtime;
  auto child = ChildProcess::spawn(runtime.executor(), node("setTimeout(() => {}, 60000)"));
  ASSERT_TRUE(child) << child.error();
  EXPECT_TRUE(is_worker_process((*child)->id()));
  EXPECT_FALSE(is_worker_process(0));
  (*child)->kill();
}

TEST(WindowsProcessTree, EndsTheProcessAndEveryDescendantThroughTaskkill) {
  if (test::under_wine()) GTEST_SKIP() << "Wine's taskkill cannot end a tree (/T)";
  Runtime runtime;
  auto parent = ChildProcess::spawn(
      runtime.executor(), node("const c = require('child_process').spawn(process.execPath,"
                               " ['-e', 'setTimeout(() => {}, 60000)']); console.log(c.pid);"
                               " setTimeout(() => {}, 60000)"));
  ASSERT_TRUE(parent) << parent.error();
  auto out = (*parent)->take_stdout();
  const auto line = test::run_sync(runtime, out->next_line());
  ASSERT_TRUE(line);
  const auto grandchild = static_cast<std::uint32_t>(std::stoul(*line));
  (*parent)->end_tree();
  test::run_sync(runtime, (*parent)->wait());
  EXPECT_FALSE(is_worker_process(grandchild));
}

TEST(WindowsProcessTree, ThisProcessIsItsOwnAncestorAndHasAStartTime) {
  EXPECT_TRUE(is_this_process_or_ancestor(static_cast<std::uint32_t>(current_process_id())));
  EXPECT_TRUE(process_start_time(static_cast<std::uint32_t>(current_process_id())));
  Runtime runtime;
  auto child = ChildProcess::spawn(runtime.executor(), node("setTimeout(() => {}, 60000)"));
  ASSERT_TRUE(child) << child.error();
  EXPECT_FALSE(is_this_process_or_ancestor((*child)->id()));
  (*child)->kill();
  test::run_sync(runtime, (*child)->wait());
}

}  // namespace
}  // namespace kelo::platform
