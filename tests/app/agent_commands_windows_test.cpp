// The agent-tool commands on Windows, with real processes: the system's command processor opens a
// console window whose own command processor runs the fixed line, which reaches a fake agent tool
// (a batch file on PATH) that writes down its arguments and ends that console.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "app/agent_commands.hpp"
#include "common/eventually.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "support/path_text.hpp"

namespace kelo {
namespace {

namespace fs = std::filesystem;

fs::path system_folder() {
  wchar_t folder[MAX_PATH];
  return std::wstring(folder, ::GetSystemDirectoryW(folder, MAX_PATH));
}

struct AgentCommandsOnWindows : ::testing::Test {
  test::TempFolder folder;
  fs::path bin = folder / "bin";
  test::RecordingShell shell;
  Runtime runtime;
  CommandTable table{runtime};
  // The fakes first; the system folder for the console's own command processor.
  test::ScopedEnv path{"PATH", (utf8_of(bin) + ";" + utf8_of(system_folder())).c_str()};

  AgentCommandsOnWindows() {
    fs::create_directories(bin);
    add_agent_commands(table, shell);
  }

  // A tool that writes its arguments to tool.args, then marks it done and ends its console.
  void install_tool(const std::string& name) {
    const auto record = (folder / "tool.args").string();
    test::write_file(bin / (name + ".cmd"), "@>\"" + record + "\" echo %*\r\n@>\"" + record +
                                                ".done\" echo done\r\n@exit\r\n");
  }
  std::string tool_args() {
    kelo::test::eventually([&] { return fs::exists(folder / "tool.args.done"); });
    return fs::exists(folder / "tool.args") ? test::read_file(folder / "tool.args") : "(none)";
  }
};

TEST_F(AgentCommandsOnWindows, SignInAndInstallRunTheFixedLineInANewConsole) {
  install_tool("claude");
  install_tool("npm");
  struct Case {
    const char* command;
    const char* runtime;
    const char* tool_args;
  };
  const Case cases[] = {
      {"sign_in", "claude-code", "auth login\r\n"},
      {"install_cli", "claude-code", "install -g @anthropic-ai/claude-code\r\n"},
      {"install_cli", "codex", "install -g @openai/codex\r\n"},
  };
  for (const auto& c : cases) {
    fs::remove(folder / "tool.args");
    fs::remove(folder / "tool.args.done");
    ASSERT_EQ(test::call(table, c.command, {{"runtime", c.runtime}}), nullptr)
        << c.command << " " << c.runtime;
    EXPECT_EQ(tool_args(), c.tool_args) << c.command << " " << c.runtime;
  }
}

TEST_F(AgentCommandsOnWindows, ACommandWithNoLineStartsNoConsole) {
  install_tool("ollama");
  EXPECT_EQ(test::call(table, "sign_in", {{"runtime", "ollama"}}),
            Reply(std::unexpected("There is no sign-in command for that one.")));
  EXPECT_EQ(test::call(table, "install_cli", {{"runtime", "cursor-agent"}}),
            Reply(std::unexpected("There is no install command for that one.")));
  EXPECT_FALSE(fs::exists(folder / "tool.args"));
}

}  // namespace
}  // namespace kelo
