// The Shell seam on Windows over a page host of the tests' own: events reach the page in order
// (those sent before the page was made too), closing the panel sends kelo-dismissed, every show
// sends kelo://raised, the panel's operations work from any thread, and the tray is built once
// the loop runs, with what the core said before.
#include "shell/win32/win32_shell.hpp"

#include <gtest/gtest.h>

#include <shobjidl.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "common/temp_folder.hpp"
#include "fake_page_host.hpp"
#include "pump.hpp"
#include "shell/win32/tray.hpp"
#include "taskbar_record.hpp"

namespace kelo::win32::test {
namespace {

struct ShellFixture : ::testing::Test {
  ComForTest com;
  TaskbarRecord taskbar;
  std::shared_ptr<PageRecord> page = std::make_shared<PageRecord>();
  std::unique_ptr<Win32Shell> shell;

  void SetUp() override {
    Win32ShellOptions options;
    options.tray_notify = taskbar.notify();
    options.tray_menu = [](HWND, HMENU) { return 0u; };
    shell = std::make_unique<Win32Shell>(std::move(options));
  }
  void make_page() {
    bool made = false;
    shell->make_page(fake_page(page), [&](std::optional<PageHostFailure> failure) {
      EXPECT_FALSE(failure);
      made = true;
    });
    ASSERT_TRUE(made);
  }
};

TEST_F(ShellFixture, EventsReachThePageInOrderEvenThoseSentBeforeItWasMade) {
  shell->emit("kelo://status", R"({"paired":false})");
  pump();
  make_page();
  EXPECT_EQ(page->panel, shell->panel_handle());
  shell->emit("kelo://approval", R"({"approvalId":"a1"})");
  shell->emit("kelo://approval-gone", R"("a1")");
  ASSERT_TRUE(pump_until([&] { return page->events.size() == 3; }));
  EXPECT_EQ(page->events[0],
            (std::pair<std::string, std::string>{"kelo://status", R"({"paired":false})"}));
  EXPECT_EQ(page->events[1].first, "kelo://approval");
  EXPECT_EQ(page->events[2],
            (std::pair<std::string, std::string>{"kelo://approval-gone", R"("a1")"}));
}

TEST_F(ShellFixture, ClosingThePanelSendsKeloDismissedAndEveryShowSendsKeloRaised) {
  make_page();
  shell->show_panel();
  ASSERT_TRUE(pump_until([&] { return shell->panel_visible(); }));
  EXPECT_EQ(page->payloads_of("kelo://raised"), (std::vector<std::string>{"null"}));
  EXPECT_TRUE(page->visible);
  ::SendMessageW(shell->panel_handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(page->payloads_of("kelo-dismissed"), (std::vector<std::string>{"null"}));
  EXPECT_FALSE(shell->panel_visible());
  EXPECT_FALSE(page->visible);
  shell->show_panel();
  ASSERT_TRUE(pump_until([&] { return page->payloads_of("kelo://raised").size() == 2; }));
  // The page fills the client area.
  RECT client{};
  ::GetClientRect(shell->panel_handle(), &client);
  EXPECT_EQ(page->bounds.right, client.right);
  EXPECT_EQ(page->bounds.bottom, client.bottom);
}

TEST_F(ShellFixture, ThePanelsOperationsWorkFromAnotherThread) {
  make_page();
  std::promise<std::pair<bool, std::optional<PanelGeometry>>> answer;
  std::thread core([&] {
    shell->show_panel();
    shell->keep_panel_above(true);
    shell->move_panel(20, 10);
    // These wait for the UI thread's answer, which comes in its order.
    const bool visible = shell->panel_visible();
    answer.set_value({visible, shell->panel_geometry()});
  });
  auto result = answer.get_future();
  ASSERT_TRUE(pump_until(
      [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  core.join();
  const auto [visible, geometry] = result.get();
  EXPECT_TRUE(visible);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->x, 20);
  EXPECT_EQ(geometry->y, 10);
  EXPECT_TRUE(::GetWindowLongPtrW(shell->panel_handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  shell->minimise_panel();
  ASSERT_TRUE(pump_until([&] { return ::IsIconic(shell->panel_handle()) != FALSE; }));
}

TEST_F(ShellFixture, TheTrayIsBuiltOnceTheLoopRunsWithWhatCameBefore) {
  make_page();
  shell->emit("kelo://status", R"({"paired":true,"running":true,"connected":true})");
  shell->emit("kelo://update-ready", R"("0.2.0")");
  EXPECT_EQ(shell->tray(), nullptr);
  shell->quit();
  shell->run();  // builds the tray, then ends at the quit queued after it
  ASSERT_NE(shell->tray(), nullptr);
  HMENU menu = shell->tray()->make_menu();
  EXPECT_EQ(menu_items(menu),
            (std::vector<std::wstring>{L"Serving (off)", L"-", L"Open Kelo", L"Pause", L"Quit",
                                       L"Restart to update to 0.2.0"}));
  ::DestroyMenu(menu);
  EXPECT_EQ(taskbar.of(NIM_ADD).size(), 1u);
}

// The test plays the person: once the dialog shows, it types `folder`'s path and presses the
// dialog's button, or cancels when there is no folder. What the dialog showed is kept.
struct ChooserPerson {
  std::optional<std::filesystem::path> folder;
  std::atomic<HWND> owner{nullptr};
  std::wstring title;
  bool own_taskbar_button = false;
  IFileOpenDialog* dialog = nullptr;

  // The person acts once the dialog has settled (its title is set after it first shows a
  // folder): from a timer of the dialog's own loop.
  static void CALLBACK act(HWND handle, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(handle, timer);
    auto* self = acting();
    wchar_t text[128] = {};
    ::GetWindowTextW(handle, text, 127);
    self->title = text;
    self->own_taskbar_button = (::GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
    const int button = self->folder ? IDOK : IDCANCEL;
    if (self->folder) self->dialog->SetFileName(self->folder->c_str());
    ::PostMessageW(handle, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(handle, button)));
  }
  static ChooserPerson*& acting() {
    static ChooserPerson* person = nullptr;
    return person;
  }

  std::function<void(IFileOpenDialog&)> hook() {
    acting() = this;
    return [this](IFileOpenDialog& shown) {
      IOleWindow* window = nullptr;
      if (FAILED(shown.QueryInterface(IID_PPV_ARGS(&window)))) return;
      HWND handle = nullptr;
      window->GetWindow(&handle);
      window->Release();
      dialog = &shown;
      owner = ::GetWindow(handle, GW_OWNER);
      ::SetTimer(handle, 1, 0, act);
    };
  }
};

TEST_F(ShellFixture, TheTraysQuitEndsTheLoop) {
  make_page();
  shell.reset();
  Win32ShellOptions options;
  options.tray_notify = taskbar.notify();
  options.tray_menu = [](HWND, HMENU) { return static_cast<UINT>(Tray::quit); };
  shell = std::make_unique<Win32Shell>(std::move(options));
  make_page();
  // Once the loop runs (and has built the tray), the person opens the menu and chooses Quit.
  static Win32Shell* running = nullptr;
  running = shell.get();
  ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    ::SendMessageW(running->tray()->window(), Tray::callback_message, 0,
                   MAKELPARAM(WM_CONTEXTMENU, 1));
  });
  shell->run();  // returns: the loop ended
  ASSERT_NE(shell->tray(), nullptr);
}

TEST_F(ShellFixture, TheFolderChooserIsOwnedByThePanelAndAnswersOnTheUiThread) {
  kelo::test::TempFolder folder;
  for (const bool picks : {true, false}) {
    ChooserPerson person;
    if (picks) person.folder = folder.path();
    Win32ShellOptions options;
    options.chooser_shown = person.hook();
    shell.reset();
    shell = std::make_unique<Win32Shell>(std::move(options));
    make_page();
    std::optional<std::optional<std::string>> answer;
    const auto ui_thread = std::this_thread::get_id();
    std::thread::id answered_on;
    shell->choose_folder("Choose the folder Kelo may work in",
                         [&](std::optional<std::string> chosen) {
                           answered_on = std::this_thread::get_id();
                           answer = std::move(chosen);
                         });
    ASSERT_TRUE(pump_until([&] { return answer.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(answered_on, ui_thread);
    EXPECT_EQ(person.owner.load(), shell->panel_handle());
    EXPECT_EQ(person.title, L"Choose the folder Kelo may work in");
    // Its owner is hidden while it is open, so it has a taskbar button of its own.
    EXPECT_TRUE(person.own_taskbar_button);
    if (picks) {
      ASSERT_TRUE(*answer);
      EXPECT_EQ(std::filesystem::path(**answer), folder.path());
    } else {
      EXPECT_FALSE(*answer);  // cancelled
    }
  }
}

}  // namespace
}  // namespace kelo::win32::test
