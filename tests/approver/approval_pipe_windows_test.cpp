// The approval endpoint's named pipe: its default name and the environment's, one server per
// name, open to this user alone, and the fake worker (Node for Windows) talking to it as the
// real one does.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <future>
#include <regex>

#include "common/eventually.hpp"
#include "common/fake_worker.hpp"
#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"
#include "endpoint_fixture.hpp"
#include "platform/local_endpoint.hpp"
#include "platform/paths.hpp"
#include "platform/private_security_windows.hpp"
#include "platform/process.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::approver::test {
namespace {

using kelo::test::ScopedEnv;

std::wstring wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());  // the pipe names here are ASCII
}

// \\.\pipe\kelo-approver-<this user's SID>-<32 random hexadecimal digits>
std::regex own_name() {
  const auto sid = platform::current_user_sid();
  return std::regex(R"(\\\\\.\\pipe\\kelo-approver-)" + platform::narrow(sid.value_or(L"?")) +
                    "-[0-9a-f]{32}");
}

TEST(ApprovalPipe, TheEnvironmentsNameIsTakenAsGivenElseANameOfThisUsersOwnIsChosen) {
  {
    ScopedEnv named("KELO_APPROVER_SOCKET", R"(\\.\pipe\elsewhere)");
    EXPECT_EQ(platform::approver_endpoint(), R"(\\.\pipe\elsewhere)");
    platform::settle_approver_endpoint();  // given: left as it is
    EXPECT_EQ(platform::environment_text("KELO_APPROVER_SOCKET"), R"(\\.\pipe\elsewhere)");
  }
  ScopedEnv unnamed("KELO_APPROVER_SOCKET", nullptr);
  const auto first = platform::approver_endpoint();
  const auto second = platform::approver_endpoint();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(std::regex_match(*first, own_name())) << *first;
  EXPECT_TRUE(std::regex_match(*second, own_name())) << *second;
  EXPECT_NE(*first, *second);  // nobody can know it before this program picks it
  // Settled once, the name is the environment's: the worker inherits it, and the endpoint
  // listens there.
  platform::settle_approver_endpoint();
  const auto settled = platform::environment_text("KELO_APPROVER_SOCKET");
  ASSERT_TRUE(settled);
  EXPECT_TRUE(std::regex_match(*settled, own_name())) << *settled;
  EXPECT_EQ(platform::approver_endpoint(), *settled);
}

TEST(ApprovalPipe, AnotherUsersSquatAtTheWellKnownNameTakesNoRequest) {
  // Anyone on this computer may serve \\.\pipe\kelo-approver before Kelo starts, and would
  // then take every request and answer "allow".
  const HANDLE squat = ::CreateNamedPipeW(LR"(\\.\pipe\kelo-approver)", PIPE_ACCESS_DUPLEX,
                                          PIPE_TYPE_BYTE | PIPE_NOWAIT, PIPE_UNLIMITED_INSTANCES,
                                          4096, 4096, 0, nullptr);
  ASSERT_NE(squat, INVALID_HANDLE_VALUE);
  ScopedEnv unnamed("KELO_APPROVER_SOCKET", nullptr);
  platform::settle_approver_endpoint();
  const auto name = platform::environment_text("KELO_APPROVER_SOCKET");
  ASSERT_TRUE(name);
  Runtime runtime;
  RecordingShell shell;
  auto ready = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
  auto opened = ready->get_future();
  ApprovalServer server(
      runtime, std::make_shared<PendingApprovals>(), shell, std::nullopt,
      [ready](std::expected<std::string, std::string> result) { ready->set_value(result); });
  runtime.spawn(server.serve());
  const auto listening = opened.get();
  ASSERT_TRUE(listening) << listening.error();
  EXPECT_EQ(*listening, *name);
  {
    // The worker asks where the environment says.
    ApprovalClient worker(*name);
    ASSERT_TRUE(worker.send(R"({"approvalId":"a1","tool":"Bash"})"
                            "\n"));
    EXPECT_TRUE(shell.wait_for_events("kelo://approval", 1));
  }
  // The worker went away: its request is withdrawn and its connection's task ends before the
  // runtime stops, so no task is left parked on its answer slot.
  EXPECT_TRUE(shell.wait_for_events("kelo://approval-gone", 1));
  EXPECT_TRUE(kelo::test::eventually([&] { return server.open_connections() == 0; },
                                     std::chrono::seconds(20)));
  // Nobody came to the squatter's pipe.
  EXPECT_FALSE(::ConnectNamedPipe(squat, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING));
  ::CloseHandle(squat);
  runtime.stop();
}

TEST_F(ApprovalEndpoint, ThePipeLetsThisUserAloneIn) {
  const HANDLE client = ::CreateFileW(wide(path).c_str(), GENERIC_READ | READ_CONTROL, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(::GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &list, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ::CloseHandle(client);
  ASSERT_NE(list, nullptr);
  wchar_t* text = nullptr;
  ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  const std::wstring sddl(text);
  ::LocalFree(text);
  ::LocalFree(descriptor);
  // One entry, allowing full access, to one SID: this user's (the server checked the peer too).
  EXPECT_EQ(list->AceCount, 1u) << std::string(sddl.begin(), sddl.end());
  EXPECT_EQ(sddl.find(L"WD"), std::wstring::npos);  // never Everyone
  ApprovalClient asking(path);
  ASSERT_TRUE(asking.send(R"({"approvalId":"a1","tool":"Bash"})"
                          "\n"));
  wait_for("kelo://approval");
}

TEST_F(ApprovalEndpoint, ASecondServerCannotTakeTheName) {
  RecordingShell other_shell;
  auto ready = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
  auto opened = ready->get_future();
  ApprovalServer second(
      runtime, std::make_shared<PendingApprovals>(), other_shell, path,
      [ready](std::expected<std::string, std::string> result) { ready->set_value(result); });
  runtime.spawn(second.serve());
  // Refused by the first-instance flag, or (under Wine, which does not honour it) because the
  // name already has another server's instance.
  const auto result = opened.get();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("(os error 5)"), std::string::npos) << result.error();
}

TEST_F(ApprovalEndpoint, TheFakeWorkerAsksAndHearsTheAnswer) {
  FakeWorker worker;
  worker.scenario(Json::parse(R"({"serve":{"steps":[
      {"approval":{"approvalId":"w1","runId":"r1","tool":"Read","input":{"path":"C:\\notes"},
                   "app":"Notes"}},
      {"approval":{"approvalId":"w2","tool":"Bash"},"closeAfterMs":200}],"exit":0}})"));
  ScopedEnv socket("KELO_APPROVER_SOCKET", path.c_str());
  const std::vector<std::string> argv = {node_executable().string(),
                                         (worker.resources() / "runtime" / "worker.mjs").string()};
  auto run = asio::co_spawn(runtime.executor(), platform::run_captured(argv), asio::use_future);

  EXPECT_EQ(
      shown_text(),
      R"({"approvalId":"w1","runId":"r1","tool":"Read","input":{"path":"C:\\notes"},"cwd":"","kind":"tool","app":"Notes","token":"T","insideCwd":null})");
  ASSERT_TRUE(answer("w1", "allow", true));
  EXPECT_EQ(wait_for("kelo://approval", 2).payload["approvalId"], "w2");
  EXPECT_EQ(wait_for("kelo://approval-gone").text, "\"w2\"");

  ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto captured = run.get();
  ASSERT_TRUE(captured) << captured.error();
  EXPECT_EQ(captured->out, answered("w1", true, true) + "[fake] approval withdrawn\n");
}

TEST(ApprovalPipe, ARuntimeStoppedWhileARequestWaitsCanGoOnceTheTableLetsGo) {
  // Quitting with a request on screen: its connection's task is parked on its answer slot, and
  // the completion port waits at destruction for every task's work. Without the table letting
  // go, this test never ends.
  TempFolder folder;
  const std::string path = R"(\\.\pipe\)" + folder.path().filename().string();
  const auto approvals = std::make_shared<PendingApprovals>();
  {
    Runtime runtime;
    RecordingShell shell;
    auto ready = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
    auto opened = ready->get_future();
    ApprovalServer server(
        runtime, approvals, shell, path,
        [ready](std::expected<std::string, std::string> result) { ready->set_value(result); });
    runtime.spawn(server.serve());
    ASSERT_TRUE(opened.get());
    ApprovalClient asking(path);
    ASSERT_TRUE(asking.send(R"({"approvalId":"a1","tool":"Bash"})"
                            "\n"));
    ASSERT_TRUE(shell.wait_for_events("kelo://approval", 1));
    EXPECT_TRUE(kelo::test::eventually(
        [&] { return kelo::test::run_sync(runtime, approvals->size()) == 1; }));
    runtime.stop();
    approvals->drop_all_after_stop();
  }
  SUCCEED();
}

}  // namespace
}  // namespace kelo::approver::test
