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

#include "common/fake_worker.hpp"
#include "common/scoped_env.hpp"
#include "common/wine.hpp"
#include "endpoint_fixture.hpp"
#include "platform/local_endpoint.hpp"
#include "platform/process.hpp"

namespace kelo::approver::test {
namespace {

using kelo::test::ScopedEnv;

std::wstring wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());  // the pipe names here are ASCII
}

TEST(ApprovalPipe, TheNameIsKeloApproverUnlessTheEnvironmentGivesOne) {
  {
    ScopedEnv named("KELO_APPROVER_SOCKET", R"(\\.\pipe\elsewhere)");
    EXPECT_EQ(platform::approver_endpoint(), R"(\\.\pipe\elsewhere)");
  }
  ScopedEnv unnamed("KELO_APPROVER_SOCKET", nullptr);
  EXPECT_EQ(platform::approver_endpoint(), R"(\\.\pipe\kelo-approver)");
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
  const auto result = opened.get();
  if (result && kelo::test::under_wine()) {
    GTEST_SKIP() << "Wine does not honour FILE_FLAG_FIRST_PIPE_INSTANCE (a second server may "
                    "create the pipe)";
  }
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

}  // namespace
}  // namespace kelo::approver::test
