// The whole program under Wine, over a page host of the tests' own (the helper program), and
// kelo.exe itself where the build makes it: a second launch hands its link to the first and ends
// with code 0; a computer without the WebView2 Runtime gets the message and a non-zero exit
// with nothing started; the log file holds the program's lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "common/eventually.hpp"
#include "common/scoped_env.hpp"
#include "common/temp_folder.hpp"
#include "kelo/settings.hpp"
#include "platform/private_security_windows.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::win32::test {
namespace {

using kelo::test::eventually;
using kelo::test::read_file;
using kelo::test::ScopedEnv;

class Started {
 public:
  explicit Started(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process_)) {
      process_ = {};
    }
  }
  ~Started() {
    if (process_.hProcess == nullptr) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_.hProcess, 9);
      ::WaitForSingleObject(process_.hProcess, INFINITE);
    }
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  bool started() const { return process_.hProcess != nullptr; }
  DWORD id() const { return process_.dwProcessId; }
  // Its exit code once it ended within `patience`; nothing while it still runs.
  std::optional<DWORD> ended(DWORD patience_ms = 60000) const {
    if (::WaitForSingleObject(process_.hProcess, patience_ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
};

// The text of the message box `process` shows, once it shows one; the box is then closed with
// its OK button, as the person would. Empty when none came within `patience`.
std::wstring read_and_close_message_box(
    DWORD process, std::chrono::milliseconds patience = std::chrono::seconds(60)) {
  struct Search {
    DWORD process;
    HWND found = nullptr;
  } search{process};
  const bool came = eventually(
      [&] {
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
              auto& search = *reinterpret_cast<Search*>(data);
              DWORD owner = 0;
              ::GetWindowThreadProcessId(window, &owner);
              wchar_t class_name[16] = {};
              ::GetClassNameW(window, class_name, 16);
              wchar_t text[8] = {};
              // Shown and filled in: a box still being made has no text yet.
              if (owner == search.process && std::wstring(class_name) == L"#32770" &&
                  ::IsWindowVisible(window) && ::GetDlgItemTextW(window, 0xFFFF, text, 8) > 0) {
                search.found = window;
                return FALSE;
              }
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      patience);
  if (!came) return {};
  wchar_t title[64] = {};
  ::GetWindowTextW(search.found, title, 63);
  wchar_t text[2048] = {};
  ::GetDlgItemTextW(search.found, 0xFFFF, text, 2047);  // a message box's text
  ::PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  return std::wstring(title) + L"\n" + text;
}

std::wstring quoted(const std::wstring& text) {
  return L"\"" + text + L"\"";
}

std::wstring helper_program_named(const std::wstring& job) {
  return quoted(KELO_TEST_HELPER_W) + L" " + job;
}

std::wstring helper_program() {
  return helper_program_named(L"program");
}

// The program as a person starts it: kelo.exe when this build makes it, else the helper.
std::wstring real_program() {
#ifdef KELO_PROGRAM_W
  return quoted(KELO_PROGRAM_W);
#else
  return helper_program();
#endif
}

// A computer of the tests' own: its local application data, its Kelo home.
struct Computer {
  kelo::test::TempFolder folder;
  std::filesystem::path local = folder / "local";
  std::filesystem::path events = folder / "events.txt";
  ScopedEnv local_app_data{"LOCALAPPDATA", platform::narrow(local.wstring()).c_str()};
  ScopedEnv home{"KELO_HOME", platform::narrow((folder / "home").wstring()).c_str()};
  ScopedEnv events_file{"KELO_TEST_EVENTS_FILE", platform::narrow(events.wstring()).c_str()};
  ScopedEnv approver{"KELO_APPROVER_SOCKET", nullptr};

  Computer() { std::filesystem::create_directories(local); }
  std::string log() const { return read_file(local / "Kelo" / "logs" / "kelo.log"); }
  std::string events_text() const {
    std::error_code error;
    return std::filesystem::exists(events, error) ? read_file(events) : std::string();
  }
};

TEST(Program, ASecondLaunchHandsItsLinkToTheFirstAndEndsWithCodeZero) {
  Computer computer;
  Started first(helper_program());
  ASSERT_TRUE(first.started());
  // Up: its panel was shown, so its page heard kelo://raised.
  ASSERT_TRUE(eventually(
      [&] { return computer.events_text().find("kelo://raised null") != std::string::npos; },
      std::chrono::seconds(60)));
  const std::string nonce = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ";
  const std::wstring link = L"kelo://revivev?url=https%3A%2F%2Fbroker.example%2F&nonce=" +
                            platform::widen(nonce) + L"&want=claude";
  Started second(real_program() + L" " + quoted(link));
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.ended(), std::optional<DWORD>(0));
  // The first described the link to its page and is still running.
  const std::string described = R"(kelo-link {"identity":null,"nonce":")" + nonce +
                                R"(","url":"https://broker.example/","want":"claude"})";
  ASSERT_TRUE(
      eventually([&] { return computer.events_text().find(described) != std::string::npos; },
                 std::chrono::seconds(60)))
      << computer.events_text();
  EXPECT_FALSE(first.ended(0));

  // The first's lines are in its log file; the approval pipe has a name of this user's own.
  const std::string log = computer.log();
  EXPECT_NE(log.find("[kelo] Kelo " + std::string(settings::version) + " started"),
            std::string::npos)
      << log;
  const auto sid = platform::current_user_sid();
  ASSERT_TRUE(sid);
  const std::regex approvals(R"(\[kelo\] approvals: \\\\\.\\pipe\\kelo-approver-)" +
                             platform::narrow(*sid) + "-[0-9a-f]{32}\n");
  EXPECT_TRUE(std::regex_search(log, approvals)) << log;

  // It registered itself for `kelo:` links as it started.
  wchar_t command[1024] = {};
  DWORD size = sizeof command;
  ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, LR"(Software\Classes\kelo\shell\open\command)",
                           nullptr, RRF_RT_REG_SZ, nullptr, command, &size),
            ERROR_SUCCESS);
  EXPECT_NE(std::wstring(command).find(L"kelo_test_helper.exe\" \"%1\""), std::wstring::npos);
}

#ifdef KELO_PROGRAM_W
TEST(Program, KeloExeSaysItFollowsEachMonitorsScaleAndCarriesItsIcon) {
  const HMODULE program = ::LoadLibraryExW(
      KELO_PROGRAM_W, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr);
  const HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
  const std::string manifest(bytes, ::SizeofResource(program, found));
  const HANDLE icon = ::LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0);
  EXPECT_NE(icon, nullptr);
  if (icon != nullptr) ::DestroyIcon(static_cast<HICON>(icon));
  ::FreeLibrary(program);
  EXPECT_NE(manifest.find("<dpiAwareness"), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
}
#endif

TEST(Program, WithoutTheWebViewRuntimeItSaysWhatIsMissingAndStartsNothing) {
  struct Case {
    const char* name;
    std::wstring command;
    bool fake_failure;
  };
  std::vector<Case> cases{{"the helper", helper_program(), true}};
#ifdef KELO_PROGRAM_W
  // kelo.exe with the real WebView2Loader.dll beside it, and no runtime on this computer.
  cases.push_back({"kelo.exe", real_program(), false});
#endif
  for (const auto& c : cases) {
    Computer computer;
    std::optional<ScopedEnv> fails;
    if (c.fake_failure) fails.emplace("KELO_TEST_PAGE_FAILS", "1");
    Started program(c.command);
    ASSERT_TRUE(program.started()) << c.name;
    // The box waits for the person; the test reads it and presses OK.
    const std::string message = platform::narrow(read_and_close_message_box(program.id()));
    EXPECT_EQ(program.ended(), std::optional<DWORD>(1)) << c.name;
    EXPECT_EQ(message.rfind("Kelo\n", 0), 0u) << c.name << ": " << message;
    EXPECT_NE(message.find("needs the Microsoft Edge WebView2 Runtime"), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find("https://developer.microsoft.com/microsoft-edge/webview2/"),
              std::string::npos)
        << c.name;
    const std::string log = computer.log();
    EXPECT_NE(log.find("[kelo] error while building Kelo: "), std::string::npos)
        << c.name << ": " << log;
    // Nothing half started: no approval pipe, no pipe for later launches, no page.
    EXPECT_EQ(log.find("approvals:"), std::string::npos) << c.name << ": " << log;
    EXPECT_FALSE(std::filesystem::exists(computer.local / "Kelo" / "instance-pipe")) << c.name;
    EXPECT_EQ(computer.events_text(), "") << c.name;
  }
}

}  // namespace
}  // namespace kelo::win32::test

namespace kelo::win32::test {
namespace {

TEST(Restart, StartsTheSameProgramAnewWithoutItsChosenNamesOnceThisOneLetGo) {
  kelo::test::TempFolder folder;
  const auto record = folder / "restart.txt";
  ScopedEnv file("KELO_TEST_RESTART_FILE", platform::narrow(record.wstring()).c_str());
  ScopedEnv chosen("KELO_APPROVER_SOCKET", R"(\\.\pipe\kelo-approver-chosen-here)");
  Started first(helper_program_named(L"restart"));
  ASSERT_TRUE(first.started());
  EXPECT_EQ(first.ended(), std::optional<DWORD>(0));
  // The new process ran only after this one let go, with a name of its own to choose.
  EXPECT_TRUE(eventually([&] {
    std::error_code error;
    return std::filesystem::exists(record, error) &&
           read_file(record) == "let go\nstarted, socket not set\n";
  }));
  EXPECT_EQ(read_file(record), "let go\nstarted, socket not set\n");
}

}  // namespace
}  // namespace kelo::win32::test
