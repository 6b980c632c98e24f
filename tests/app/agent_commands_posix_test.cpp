// The agent-tool commands as the page calls them, on Linux. Terminals are real child
// processes: a fake terminal program on PATH records how it was started and runs the command it
// was given, which reaches a fake agent tool that records its own arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "app/agent_commands.hpp"
#include "common/eventually.hpp"
#include "common/recording_shell.hpp"
#include "common/run_sync.hpp"
#include "common/temp_folder.hpp"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

void write_program(const fs::path& path, std::string_view script) {
  test::write_file(path, script);
  ::chmod(path.c_str(), 0755);
}

// Each argument on a line of its own.
constexpr std::string_view record_arguments =
    "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done";

// Waits for a file a background process writes (the commands return before it is written).
std::string wait_for_file(const fs::path& path) {
  kelo::test::eventually([&] { return fs::exists(path.string() + ".done"); });
  return fs::exists(path) ? test::read_file(path) : std::string("(not written)");
}

struct AgentCommands : ::testing::Test {
  test::TempFolder folder;
  ScopedEnvironment environment;
  test::RecordingShell shell;
  Runtime runtime;
  CommandTable table{runtime};
  fs::path bin = folder / "bin";

  AgentCommands() {
    fs::create_directories(bin);
    // Only the fakes: a real terminal of this machine must never open.
    environment.set("PATH", bin.string());
    environment.set("TERMINAL", std::nullopt);
    // The interactive shell after the command ends at once.
    environment.set("SHELL", "/bin/true");
    add_agent_commands(table, shell);
  }

  // A terminal that records its argv and runs the command after its run flag.
  void install_terminal(const std::string& name, const std::string& flag) {
    write_program(bin / name, "#!/bin/sh\n(" + std::string(record_arguments) + ") > '" +
                                  (folder / "terminal.args").string() + "'\n: > '" +
                                  (folder / "terminal.args.done").string() +
                                  "'\nwhile [ \"$1\" != '" + flag +
                                  "' ]; do shift; done\nshift\nexec \"$@\"\n");
  }
  // The agent tools the fixed command lines name.
  void install_tool(const std::string& name) {
    write_program(bin / name, "#!/bin/sh\n(" + std::string(record_arguments) + ") > '" +
                                  (folder / "tool.args").string() + "'\n: > '" +
                                  (folder / "tool.args.done").string() + "'\n");
  }
};

TEST_F(AgentCommands, SignInAndInstallRunTheFixedLineInANewTerminal) {
  install_terminal("x-terminal-emulator", "-e");
  install_tool("claude");
  install_tool("npm");
  struct Case {
    const char* command;
    const char* runtime;
    const char* tool_args;
  };
  const Case cases[] = {
      {"sign_in", "claude-code", "auth\nlogin\n"},
      {"sign_in", "codex", nullptr},
      {"install_cli", "claude-code", "install\n-g\n@anthropic-ai/claude-code\n"},
      {"install_cli", "codex", "install\n-g\n@openai/codex\n"},
  };
  for (const auto& c : cases) {
    for (const char* file :
         {"terminal.args", "terminal.args.done", "tool.args", "tool.args.done"}) {
      fs::remove(folder / file);
    }
    const Json args = {{"runtime", c.runtime}};
    ASSERT_EQ(test::call(table, c.command, args), nullptr) << c.command << " " << c.runtime;
    const auto line =
        std::string(c.command == std::string("sign_in") ? *sign_in_command(c.runtime)
                                                        : *install_command(c.runtime));
    EXPECT_EQ(wait_for_file(folder / "terminal.args"),
              (bin / "x-terminal-emulator").string() +
                  "\n-e\n/bin/sh\n-c\neval \"$1\"; exec \"${SHELL:-/bin/sh}\" -i\nsh\n" + line +
                  "\n")
        << line;
    if (c.tool_args) {
      const auto tool = bin / line.substr(0, line.find(' '));
      EXPECT_EQ(wait_for_file(folder / "tool.args"), tool.string() + "\n" + c.tool_args);
    }
  }
}

TEST_F(AgentCommands, TerminalChoiceFollowsTerminalThenTheKnownPrograms) {
  install_tool("codex");
  install_terminal("xterm", "-e");
  install_terminal("gnome-terminal", "--");
  // gnome-terminal comes before xterm in the list, and takes its command after "--".
  ASSERT_EQ(test::call(table, "sign_in", {{"runtime", "codex"}}), nullptr);
  EXPECT_TRUE(wait_for_file(folder / "terminal.args")
                  .starts_with((bin / "gnome-terminal").string() + "\n--\n/bin/sh\n"));
  EXPECT_EQ(wait_for_file(folder / "tool.args"), (bin / "codex").string() + "\nlogin\n");

  fs::remove(folder / "terminal.args.done");
  install_terminal("my-term", "-e");
  environment.set("TERMINAL", "my-term");
  ASSERT_EQ(test::call(table, "sign_in", {{"runtime", "codex"}}), nullptr);
  EXPECT_TRUE(
      wait_for_file(folder / "terminal.args").starts_with((bin / "my-term").string() + "\n-e\n"));
}

TEST_F(AgentCommands, AnswersWithTheirSentences) {
  install_terminal("xterm", "-e");
  struct Case {
    const char* command;
    Json args;
    Reply expected;
  };
  const Case cases[] = {
      {"sign_in",
       {{"runtime", "ollama"}},
       std::unexpected("There is no sign-in command for that one.")},
      {"sign_in",
       {{"runtime", "opencode"}},
       std::unexpected("There is no sign-in command for that one.")},
      {"sign_in",
       {{"runtime", "Claude-Code"}},
       std::unexpected("There is no sign-in command for that one.")},
      {"sign_in", Json::object(),
       std::unexpected("invalid args `runtime` for command `sign_in`: command sign_in missing "
                       "required key runtime")},
      {"install_cli",
       {{"runtime", "ollama"}},
       std::unexpected("Installing Ollama from here isn't supported on this platform yet \u2014 "
                       "ollama.com has the download.")},
      {"install_cli",
       {{"runtime", "cursor-agent"}},
       std::unexpected("There is no install command for that one.")},
      {"open_chrome_debugging", Json::object(),
       std::unexpected("Open chrome://inspect/#remote-debugging in Chrome to turn it on.")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::call(table, c.command, c.args), c.expected) << c.command << " " << c.args;
  }
  // None of them started a terminal.
  EXPECT_FALSE(fs::exists(folder / "terminal.args"));
}

TEST_F(AgentCommands, ATerminalThatCannotStartIsReported) {
  // No terminal anywhere on PATH.
  auto reply = test::call(table, "sign_in", {{"runtime", "claude-code"}});
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("Couldn't open a terminal: no terminal program was found"))
      << reply.error();
  // A terminal that is there but cannot be started: the system's reason.
  write_program(bin / "xterm", "#!/nonexistent/interpreter\n");
  reply = test::call(table, "install_cli", {{"runtime", "codex"}});
  EXPECT_EQ(reply,
            std::unexpected("Couldn't open a terminal: No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace kelo
