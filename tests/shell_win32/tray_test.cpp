// The tray: the icon it adds and changes, its menu with the changing texts, what its callback
// message does, and its return after Explorer restarts.
#include "shell/win32/tray.hpp"

#include <gtest/gtest.h>

#include "pump.hpp"
#include "taskbar_record.hpp"

namespace kelo::win32::test {
namespace {

struct TrayFixture : ::testing::Test {
  ComForTest com;
  TaskbarRecord taskbar;
  std::vector<std::string> chosen;
  UINT menu_answer = 0;
  std::vector<std::wstring> menu_seen;

  std::unique_ptr<Tray> make() {
    TrayActions actions;
    actions.open = [this] { chosen.push_back("open"); };
    actions.machine = [this](const std::string& command) { chosen.push_back(command); };
    actions.quit = [this] { chosen.push_back("quit"); };
    actions.update = [this] { chosen.push_back("update"); };
    actions.balloon_chosen = [this] { chosen.push_back("balloon"); };
    return std::make_unique<Tray>(std::move(actions), taskbar.notify(), [this](HWND, HMENU menu) {
      menu_seen = menu_items(menu);
      return menu_answer;
    });
  }
  // What the shell sends when the person acts on the icon (version 4: the event in the low word).
  static void act(const Tray& tray, UINT event) {
    ::SendMessageW(tray.window(), Tray::callback_message, 0, MAKELPARAM(event, 1));
  }
};

TEST_F(TrayFixture, AddsTheIconWithItsCallbackAndTip) {
  auto tray = make();
  EXPECT_FALSE(tray->failure());
  const auto added = taskbar.of(NIM_ADD);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].hWnd, tray->window());
  EXPECT_EQ(added[0].uCallbackMessage, Tray::callback_message);
  EXPECT_TRUE(added[0].uFlags & NIF_MESSAGE);
  EXPECT_TRUE(added[0].uFlags & NIF_ICON);
  EXPECT_NE(added[0].hIcon, nullptr);
  EXPECT_STREQ(added[0].szTip, L"Kelo");
  const auto versions = taskbar.of(NIM_SETVERSION);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));
  tray.reset();
  EXPECT_EQ(taskbar.of(NIM_DELETE).size(), 1u);
}

TEST_F(TrayFixture, TheMenuFollowsTheStatusAndAReadyUpdate) {
  auto tray = make();
  HMENU menu = tray->make_menu();
  EXPECT_EQ(menu_items(menu),
            (std::vector<std::wstring>{L"Starting\u2026 (off)", L"-", L"Open Kelo", L"Quit"}));
  ::DestroyMenu(menu);

  struct Case {
    const char* status;
    std::vector<std::wstring> items;
  };
  const Case cases[] = {
      {R"({"paired":true,"running":true,"connected":true,"paused":false})",
       {L"Serving (off)", L"-", L"Open Kelo", L"Pause", L"Quit"}},
      {R"({"paired":true,"running":false,"paused":true})",
       {L"Paused (off)", L"-", L"Open Kelo", L"Resume", L"Quit"}},
      {R"({"paired":false,"running":false})",
       {L"No machine connected (off)", L"-", L"Open Kelo", L"Quit"}},
      {R"({"paired":true,"running":true,"connected":false})",
       {L"Not reaching the broker (off)", L"-", L"Open Kelo", L"Pause", L"Quit"}},
  };
  for (const auto& c : cases) {
    tray->status_changed(c.status);
    menu = tray->make_menu();
    EXPECT_EQ(menu_items(menu), c.items) << c.status;
    ::DestroyMenu(menu);
  }

  const HICON before = taskbar.of(NIM_ADD)[0].hIcon;
  tray->update_ready("0.2.0");
  menu = tray->make_menu();
  EXPECT_EQ(menu_items(menu).back(), L"Restart to update to 0.2.0");
  ::DestroyMenu(menu);
  const auto modified = taskbar.of(NIM_MODIFY);
  ASSERT_EQ(modified.size(), 1u);
  EXPECT_TRUE(modified[0].uFlags & NIF_ICON);
  EXPECT_NE(modified[0].hIcon, nullptr);
  EXPECT_NE(modified[0].hIcon, before);  // the update image
  EXPECT_STREQ(modified[0].szTip, L"Restart to update to 0.2.0");
}

TEST_F(TrayFixture, ALeftClickOpensThePanelAndTheMenuRunsWhatIsChosen) {
  auto tray = make();
  tray->status_changed(R"({"paired":true,"running":true,"connected":true})");
  tray->update_ready("0.2.0");
  act(*tray, NIN_SELECT);
  EXPECT_EQ(chosen, (std::vector<std::string>{"open"}));

  struct Case {
    UINT item;
    const char* action;
  };
  for (const Case c : {Case{Tray::open, "open"}, Case{Tray::machine, "pause"},
                       Case{Tray::quit, "quit"}, Case{Tray::update, "update"}}) {
    chosen.clear();
    menu_answer = c.item;
    act(*tray, WM_CONTEXTMENU);
    EXPECT_EQ(chosen, (std::vector<std::string>{c.action})) << c.item;
  }
  EXPECT_EQ(menu_seen, (std::vector<std::wstring>{L"Serving (off)", L"-", L"Open Kelo", L"Pause",
                                                  L"Quit", L"Restart to update to 0.2.0"}));
  // Dismissed without a choice: nothing runs.
  chosen.clear();
  menu_answer = 0;
  act(*tray, WM_CONTEXTMENU);
  EXPECT_TRUE(chosen.empty());
  // While paused the same item resumes.
  tray->status_changed(R"({"paired":true,"running":false})");
  menu_answer = Tray::machine;
  act(*tray, WM_CONTEXTMENU);
  EXPECT_EQ(chosen, (std::vector<std::string>{"reconnect"}));
}

TEST_F(TrayFixture, TheIconComesBackWhenExplorerStartsAnew) {
  taskbar.refusing = true;  // no taskbar yet, as at an early login
  auto tray = make();
  ASSERT_TRUE(tray->failure());
  tray->update_ready("0.2.0");
  taskbar.refusing = false;
  ::SendMessageW(tray->window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_FALSE(tray->failure());
  const auto added = taskbar.of(NIM_ADD);
  ASSERT_EQ(added.size(), 2u);
  // Added again as it is now: with the update image and words.
  EXPECT_STREQ(added[1].szTip, L"Restart to update to 0.2.0");
}

TEST_F(TrayFixture, ABalloonShowsItsWordsAndGoesAway) {
  auto tray = make();
  tray->show_balloon(L"Kelo needs you", L"Bash wants to run \u201cls\u201d");
  auto modified = taskbar.of(NIM_MODIFY);
  ASSERT_EQ(modified.size(), 1u);
  EXPECT_TRUE(modified[0].uFlags & NIF_INFO);
  EXPECT_STREQ(modified[0].szInfoTitle, L"Kelo needs you");
  EXPECT_STREQ(modified[0].szInfo, L"Bash wants to run \u201cls\u201d");
  act(*tray, NIN_BALLOONUSERCLICK);
  EXPECT_EQ(chosen, (std::vector<std::string>{"balloon"}));
  tray->hide_balloon();
  modified = taskbar.of(NIM_MODIFY);
  ASSERT_EQ(modified.size(), 2u);
  EXPECT_TRUE(modified[1].uFlags & NIF_INFO);
  EXPECT_STREQ(modified[1].szInfo, L"");
}

}  // namespace
}  // namespace kelo::win32::test
