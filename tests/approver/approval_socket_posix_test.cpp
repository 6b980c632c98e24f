// Where the endpoint listens and who may reach it: one live server per path, stale socket files
// replaced, nothing else removed, the socket private to this user, other users refused, and the
// fake worker talking to it as the real one does.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>

#include "common/fake_worker.hpp"
#include "common/scoped_env.hpp"
#include "endpoint_fixture.hpp"
#include "platform/local_endpoint.hpp"
#include "platform/process.hpp"

namespace kelo::approver::test {
namespace {

namespace fs = std::filesystem;

using kelo::test::ScopedEnv;

// Starts a server on `path` (or the environment's) and returns how opening went.
std::expected<std::string, std::string> open_server(Runtime& runtime, RecordingShell& shell,
                                                    std::optional<std::string> path,
                                                    std::unique_ptr<ApprovalServer>& server) {
  auto ready = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
  auto opened = ready->get_future();
  server = std::make_unique<ApprovalServer>(
      runtime, std::make_shared<PendingApprovals>(), shell, std::move(path),
      [ready](std::expected<std::string, std::string> result) { ready->set_value(result); });
  runtime.spawn(server->serve());
  return opened.get();
}

TEST_F(ApprovalEndpoint, TheSocketIsPrivateAndASecondServerCannotTakeThePath) {
  struct stat socket_file {};
  ASSERT_EQ(::stat(path.c_str(), &socket_file), 0);
  EXPECT_TRUE(S_ISSOCK(socket_file.st_mode));
  EXPECT_EQ(socket_file.st_mode & 0777, 0600u);

  std::unique_ptr<ApprovalServer> second;
  const auto opened = open_server(runtime, shell, path, second);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Address already in use (os error 98)");

  ApprovalClient client(path);  // the first server still serves
  ASSERT_TRUE(client.send(R"({"approvalId":"a1","tool":"Bash"})"
                          "\n"));
  wait_for("kelo://approval");
}

TEST(ApprovalSocket, AStaleSocketFileIsReplacedAndAnythingElseIsLeftAlone) {
  TempFolder folder;
  const auto stale = (folder / "stale.sock").string();
  {
    // A socket file whose server is gone.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  const auto plain = (folder / "plain").string();
  write_file(plain, "keep me");

  RecordingShell shell;
  std::unique_ptr<ApprovalServer> stale_server, plain_server, unnamed_server, long_server;
  {
    Runtime runtime;
    EXPECT_EQ(open_server(runtime, shell, stale, stale_server), stale);
    const auto refused = open_server(runtime, shell, plain, plain_server);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Address already in use (os error 98)");
    EXPECT_EQ(read_file(plain), "keep me");
    EXPECT_EQ(open_server(runtime, shell, "", unnamed_server).error(),
              "No such file or directory (os error 2)");
    EXPECT_EQ(
        open_server(runtime, shell, (folder / std::string(120, 'n')).string(), long_server).error(),
        "File name too long (os error 36)");
    ApprovalClient client(stale);
    EXPECT_TRUE(client.connected());
  }
  // The server's socket file goes with it.
  EXPECT_FALSE(fs::exists(stale));
}

TEST(ApprovalSocket, ThePathComesFromTheEnvironment) {
  {
    ScopedEnv named("KELO_APPROVER_SOCKET", "relative name");
    EXPECT_EQ(platform::approver_endpoint(), "relative name");
  }
  {
    ScopedEnv named("KELO_APPROVER_SOCKET", "");
    EXPECT_EQ(platform::approver_endpoint(), "");
  }
  ScopedEnv unnamed("KELO_APPROVER_SOCKET", nullptr);
  test::TempFolder runtime;
  ::chmod(runtime.path().c_str(), 0700);
  {
    ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(platform::approver_endpoint(), (runtime / "kelo-approver").string());
    // A runtime folder others may enter is passed over for the private fallback.
    ::chmod(runtime.path().c_str(), 0711);
    EXPECT_EQ(platform::approver_endpoint(),
              "/tmp/kelo-" + std::to_string(::geteuid()) + "/kelo-approver");
  }
  ScopedEnv no_runtime_dir("XDG_RUNTIME_DIR", nullptr);
  const auto folder = "/tmp/kelo-" + std::to_string(::geteuid());
  EXPECT_EQ(platform::approver_endpoint(), folder + "/kelo-approver");
  struct stat made {};
  ASSERT_EQ(::lstat(folder.c_str(), &made), 0);
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  EXPECT_EQ(made.st_uid, ::geteuid());
}

TEST_F(ApprovalEndpoint, AnotherUsersConnectionIsClosedUnheard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Let the other user reach the socket file at all; the endpoint itself must still refuse.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(11);
    const char line[] = "{\"approvalId\":\"x1\",\"tool\":\"Bash\"}\n";
    // The endpoint may close before the line is written: that too is being closed unheard.
    if (::send(fd, line, sizeof line - 1, MSG_NOSIGNAL) < 0 && errno != EPIPE) ::_exit(12);
    char reply[64];
    const auto got = ::read(fd, reply, sizeof reply);
    ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 13);  // closed without a reply
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(shell.events().empty());
  EXPECT_EQ(pending(), 0u);
}

TEST_F(ApprovalEndpoint, ThePageIsToldWhetherAFileToolsTargetReallyLiesInsideItsFolder) {
  // A project whose docs folder is a link to the keys outside it.
  const auto root = fs::canonical(folder.path());
  fs::create_directories(root / "proj");
  fs::create_directories(root / "keys");
  fs::create_directory_symlink(root / "keys", root / "proj" / "docs");
  const std::string proj = (root / "proj").string();
  const std::pair<Json, Json> cases[] = {
      {{{"tool", "Read"}, {"input", {{"file_path", proj + "/docs/id_rsa"}}}}, false},
      {{{"tool", "Read"}, {"input", {{"file_path", proj + "/todo.md"}}}}, true},
      {{{"tool", "Write"}, {"input", {{"file_path", "docs/new.txt"}}}}, false},
      {{{"tool", "Bash"}, {"input", {{"command", "cat docs/id_rsa"}}}}, nullptr},
      {{{"tool", "Read"}, {"kind", "grant"}, {"input", {{"path", proj}}}}, nullptr},
  };
  std::size_t count = 0;
  for (const auto& [request, inside] : cases) {
    Json line = request;
    line["approvalId"] = "f" + std::to_string(count);
    line["cwd"] = proj;
    ApprovalClient client(path);
    ASSERT_TRUE(client.send(line.dump() + "\n"));
    EXPECT_EQ(wait_for("kelo://approval", ++count).payload["insideCwd"], inside) << line.dump();
  }
}

TEST_F(ApprovalEndpoint, TheFakeWorkerAsksAndHearsTheAnswer) {
  FakeWorker worker;
  worker.scenario(Json::parse(R"({"serve":{"steps":[
      {"approval":{"approvalId":"w1","runId":"r1","tool":"Read","input":{"path":"/etc/hosts"},
                   "app":"Notes"}},
      {"approval":{"approvalId":"w2","tool":"Bash"},"closeAfterMs":200}],"exit":0}})"));
  ScopedEnv socket("KELO_APPROVER_SOCKET", path.c_str());
  const std::vector<std::string> argv = {node_executable().string(),
                                         (worker.resources() / "runtime" / "worker.mjs").string()};
  auto run = asio::co_spawn(runtime.executor(), platform::run_captured(argv), asio::use_future);

  EXPECT_EQ(
      shown_text(),
      R"({"approvalId":"w1","runId":"r1","tool":"Read","input":{"path":"/etc/hosts"},"cwd":"","kind":"tool","app":"Notes","token":"T","insideCwd":null})");
  ASSERT_TRUE(answer("w1", "allow", true));
  EXPECT_EQ(wait_for("kelo://approval", 2).payload["approvalId"], "w2");
  EXPECT_EQ(wait_for("kelo://approval-gone").text, "\"w2\"");

  ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto captured = run.get();
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->out, answered("w1", true, true) + "[fake] approval withdrawn\n");
}

}  // namespace
}  // namespace kelo::approver::test
