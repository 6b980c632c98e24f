// A running approval endpoint on a socket of the test's own, with the page's commands, and a
// plain blocking client to talk to it the way the worker does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "approver/approval_commands.hpp"
#include "approver/approval_server.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "common/temp_folder.hpp"
#include "support/command_table.hpp"
#include "support/runtime.hpp"

namespace kelo::approver::test {

using namespace kelo::test;

class ApprovalClient {
 public:
  // Connects to the socket at `path`; every wait for the server gives up after 20 s.
  explicit ApprovalClient(const std::string& path);
  ApprovalClient(ApprovalClient&& other) noexcept;
  ApprovalClient(const ApprovalClient&) = delete;
  ~ApprovalClient();

  bool connected() const { return fd_ >= 0; }
  // Writes all of `bytes`; false when the server has closed.
  bool send(std::string_view bytes);
  // Says no more will be written; false where the transport cannot say it (a named pipe has no
  // half-close).
  bool finish_writing();
  // Everything the server writes until it closes; "<timed out>" when it never does.
  std::string read_to_end();
  void close();

 private:
  // A socket descriptor, or on Windows the pipe's HANDLE.
  std::intptr_t fd_ = -1;
};

// The answered reply line for `id`.
std::string answered(std::string_view id, bool allow, bool remember);

class ApprovalEndpoint : public ::testing::Test {
 protected:
  ApprovalEndpoint();
  ~ApprovalEndpoint() override;

  // Answers as the page does; `token` is the shown arrival's (null: none sent).
  Reply answer(std::string_view id, Json decision, Json remember = nullptr, Json token = nullptr);
  // Waits for the `count`-th event named `name` and returns it.
  RecordedEvent wait_for(std::string_view name, std::size_t count = 1);
  // The `count`-th kelo://approval's text with its token, when it is 32 lower-case hex digits,
  // written as "T".
  std::string shown_text(std::size_t count = 1);
  std::size_t pending();
  // Folders pick_root handed to the rules.
  std::vector<std::string> applied_roots();

  TempFolder folder;
#ifdef _WIN32
  // A pipe of the test's own, named after its folder.
  std::string path = R"(\\.\pipe\)" + folder.path().filename().string();
#else
  std::string path = (folder / "approver.sock").string();
#endif
  RecordingShell shell;
  std::shared_ptr<PendingApprovals> approvals = std::make_shared<PendingApprovals>();
  std::mutex roots_mutex;
  std::vector<std::string> roots;
  std::optional<std::string> root_failure;
  Runtime runtime;
  CommandTable table{runtime};
  std::unique_ptr<ApprovalServer> server;
};

}  // namespace kelo::approver::test
