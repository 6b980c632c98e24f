// The Windows shell tests' helper program, one job per first argument:
//   panel-size <file>  makes the panel as kelo.exe does (each monitor's own scale) and writes its
//                      DPI and its client area's width and height to <file>;
//   program [args…]    runs the whole program with a page host that writes each event it is
//                      given to the file KELO_TEST_EVENTS_FILE names (one "event payload" line
//                      each), or, with KELO_TEST_PAGE_FAILS set, fails as on a computer without
//                      the WebView2 Runtime (its message box is the program's own);
//   restart            restarts itself as the shell does, leaving KELO_APPROVER_SOCKET out of
//                      the new process's environment, writing "let go" to the file
//                      KELO_TEST_RESTART_FILE names just before the new process may run;
//   (nothing)          with KELO_TEST_RESTART_FILE set: the restarted process, which adds
//                      "started" and what it has of KELO_APPROVER_SOCKET to that file.
#include <windows.h>

#include <shellapi.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../fake_page_host.hpp"
#include "platform/paths.hpp"
#include "platform/wide_text_windows.hpp"
#include "shell/win32/panel_window.hpp"
#include "shell/win32/program.hpp"
#include "shell/win32/restart.hpp"
#include "support/path_text.hpp"

namespace {

using namespace kelo;

// A page that writes what it is given to a file, a line at a time, as it comes.
class EventsToFile : public win32::PageHost {
 public:
  explicit EventsToFile(std::filesystem::path file) : file_(std::move(file)) {}
  void deliver(std::string_view event, std::string_view payload) override {
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out << event << ' ' << payload << '\n';
  }
  void fit(RECT) override {}
  void focus() override {}
  void set_visible(bool) override {}

 private:
  std::filesystem::path file_;
};

int panel_size(const std::wstring& report) {
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  win32::PanelWindow panel({}, nullptr, nullptr);
  RECT client{};
  ::GetClientRect(panel.handle(), &client);
  std::ofstream out{std::filesystem::path(report)};
  out << ::GetDpiForWindow(panel.handle()) << ' ' << client.right << ' ' << client.bottom << '\n';
  return out ? 0 : 2;
}

int program(const std::vector<std::string>& arguments) {
  win32::ProgramParts parts;
  if (platform::environment_text("KELO_TEST_PAGE_FAILS")) {
    parts.make_page = win32::test::missing_runtime();
  } else {
    const auto events = platform::environment_text("KELO_TEST_EVENTS_FILE").value_or("events.txt");
    parts.make_page = [file = path_from_utf8(events)](HWND, win32::PageHostOptions,
                                                      win32::PageHost::Made made) {
      made(std::make_unique<EventsToFile>(file));
    };
  }
  return win32::run_program(arguments, std::move(parts));
}

void add_line(const std::string& line) {
  const auto file = platform::environment_text("KELO_TEST_RESTART_FILE");
  std::ofstream out(path_from_utf8(file.value_or("restart.txt")), std::ios::binary | std::ios::app);
  out << line << '\n';
}

int restart() {
  const std::string failure = win32::start_again(
      platform::running_executable(), {L"KELO_APPROVER_SOCKET"}, [] { add_line("let go"); });
  add_line("could not restart: " + failure);
  return 3;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** given = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::wstring> wide(given, given + count);
  ::LocalFree(given);
  if (wide.size() >= 3 && wide[1] == L"panel-size") return panel_size(wide[2]);
  if (wide.size() == 2 && wide[1] == L"restart") return restart();
  if (wide.size() == 1 && platform::environment_text("KELO_TEST_RESTART_FILE")) {
    add_line("started, socket " +
             platform::environment_text("KELO_APPROVER_SOCKET").value_or("not set"));
    return 0;
  }
  if (wide.size() >= 2 && wide[1] == L"program") {
    std::vector<std::string> arguments;
    for (std::size_t at = 2; at < wide.size(); ++at) {
      arguments.push_back(platform::narrow(wide[at]));
    }
    return program(arguments);
  }
  return 64;
}
