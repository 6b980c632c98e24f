// The panel window: its size at the system's scale, its frame, hiding on close, staying above,
// where it opens, and when it tells the page it came forward.
#include "shell/win32/panel_window.hpp"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>

#include "common/temp_folder.hpp"
#include "common/wine.hpp"
#include "pump.hpp"

namespace kelo::win32::test {
namespace {

struct Counts {
  int closed = 0;
  int raised = 0;
  int resized = 0;
  std::vector<bool> visibility;
};

PanelEvents counting(Counts& counts) {
  PanelEvents events;
  events.closed = [&counts] { ++counts.closed; };
  events.raised = [&counts] { ++counts.raised; };
  events.resized = [&counts](RECT) { ++counts.resized; };
  events.visibility = [&counts](bool visible) { counts.visibility.push_back(visible); };
  return events;
}

// Runs the helper program with `arguments`, waiting for it to end; its exit code.
DWORD run_helper(std::wstring arguments) {
  std::wstring command = L"\"" KELO_TEST_HELPER_W L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    return static_cast<DWORD>(-1);
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return code;
}

// Sets the system's scale (what Display settings call 100 % is 96) for processes started from
// now on, and puts the old one back afterwards.
class SystemDpi {
 public:
  explicit SystemDpi(DWORD dpi) {
    DWORD size = sizeof old_;
    had_ = ::RegGetValueW(HKEY_CURRENT_USER, key, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &old_,
                          &size) == ERROR_SUCCESS;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
  }
  ~SystemDpi() {
    if (had_) {
      ::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"LogPixels", REG_DWORD, &old_, sizeof old_);
    } else {
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"LogPixels");
    }
  }

 private:
  static constexpr const wchar_t* key = L"Control Panel\\Desktop";
  DWORD old_ = 0;
  bool had_ = false;
};

TEST(PanelWindow, ItsPageIs400By740LogicalPixelsAtTheSystemScale) {
  struct Case {
    DWORD dpi;
    long width, height;
  };
  for (const Case c : {Case{96, 400, 740}, Case{144, 600, 1110}}) {
    kelo::test::TempFolder folder;
    const auto report = folder.path() / "panel.txt";
    {
      SystemDpi scale(c.dpi);
      ASSERT_EQ(run_helper(L"panel-size \"" + report.wstring() + L"\""), 0u) << c.dpi;
    }
    std::ifstream in(report);
    long dpi = 0, width = 0, height = 0;
    in >> dpi >> width >> height;
    if (dpi != static_cast<long>(c.dpi) && kelo::test::under_wine()) {
      GTEST_SKIP() << "this Wine did not take the system scale from LogPixels";
    }
    EXPECT_EQ(dpi, static_cast<long>(c.dpi));
    EXPECT_EQ(width, c.width) << c.dpi;
    EXPECT_EQ(height, c.height) << c.dpi;
  }
}

TEST(PanelWindow, MovedToAMonitorOfAnotherScaleItKeepsItsLogicalSize) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  panel.show();
  // What Windows sends when the panel crosses onto a monitor at 150 %.
  RECT suggested{100, 50, 100 + 600, 50 + 1110};
  ::SendMessageW(panel.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
  RECT frame{};
  ASSERT_TRUE(::GetWindowRect(panel.handle(), &frame));
  const SIZE size = PanelWindow::outer_size(144);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 50);
  EXPECT_EQ(frame.right - frame.left, size.cx);
  EXPECT_EQ(frame.bottom - frame.top, size.cy);
  EXPECT_GT(counts.resized, 0);  // the page was fitted to the new size
}

TEST(PanelWindow, HasAFixedFrameThatMinimisesButNeitherResizesNorMaximises) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  ASSERT_NE(panel.handle(), nullptr);
  const LONG_PTR style = ::GetWindowLongPtrW(panel.handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  wchar_t title[32] = {};
  ::GetWindowTextW(panel.handle(), title, 32);
  EXPECT_STREQ(title, L"Kelo");
  // Made hidden, shown when the program is ready.
  EXPECT_FALSE(panel.visible());
}

TEST(PanelWindow, OpensAtTheWorkAreasCornerBesideTheTray) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
  RECT frame{};
  ASSERT_TRUE(::GetWindowRect(panel.handle(), &frame));
  const UINT dpi = ::GetDpiForWindow(panel.handle());
  const int gap = ::MulDiv(12, static_cast<int>(dpi), 96);
  APPBARDATA bar{};
  bar.cbSize = sizeof bar;
  const bool told = ::SHAppBarMessage(ABM_GETTASKBARPOS, &bar) != 0;
  // With the taskbar at the bottom (or no taskbar to ask), the bottom right corner.
  if (!told || bar.uEdge == ABE_BOTTOM) {
    EXPECT_EQ(frame.right, info.rcWork.right - gap);
    EXPECT_EQ(frame.bottom, info.rcWork.bottom - gap);
  }
  const SIZE size = PanelWindow::outer_size(dpi);
  EXPECT_EQ(frame.right - frame.left, size.cx);
  EXPECT_EQ(frame.bottom - frame.top, size.cy);
}

TEST(PanelWindow, ClosingHidesItAndTellsTheOwnerWhileTheWindowLivesOn) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  panel.show();
  ASSERT_TRUE(panel.visible());
  ::SendMessageW(panel.handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(counts.closed, 1);
  EXPECT_FALSE(panel.visible());
  EXPECT_TRUE(::IsWindow(panel.handle()));
  EXPECT_EQ(counts.visibility, (std::vector<bool>{true, false}));
  panel.show();
  EXPECT_TRUE(panel.visible());
  EXPECT_EQ(counts.visibility, (std::vector<bool>{true, false, true}));
}

TEST(PanelWindow, KeepAboveSetsAndClearsTheTopmostStyle) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  panel.show();
  const auto topmost = [&] {
    return (::GetWindowLongPtrW(panel.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  };
  EXPECT_FALSE(topmost());
  panel.keep_above(true);
  EXPECT_TRUE(topmost());
  panel.keep_above(false);
  EXPECT_FALSE(topmost());
}

TEST(PanelWindow, MinimiseAndShowRestoresIt) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  panel.show();
  panel.minimise();
  EXPECT_TRUE(::IsIconic(panel.handle()));
  EXPECT_FALSE(panel.in_front());
  panel.show();
  EXPECT_FALSE(::IsIconic(panel.handle()));
  EXPECT_TRUE(panel.visible());
}

TEST(PanelWindow, SaysItCameForwardOnEveryShowAndWhenItTakesTheFocus) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  panel.show();
  EXPECT_EQ(counts.raised, 1);
  panel.show();  // already shown: shown again all the same
  EXPECT_EQ(counts.raised, 2);
  // Losing the focus, then a click into the page takes it back.
  ::SendMessageW(panel.handle(), WM_ACTIVATE, WA_INACTIVE, 0);
  panel.page_focused();
  EXPECT_EQ(counts.raised, 3);
  // Focus that stays does not count again.
  panel.page_focused();
  EXPECT_EQ(counts.raised, 3);
  ::SendMessageW(panel.handle(), WM_ACTIVATE, WA_INACTIVE, 0);
  ::SendMessageW(panel.handle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(counts.raised, 4);
}

TEST(PanelWindow, GeometryAndMoveSpeakInPhysicalPixels) {
  Counts counts;
  PanelWindow panel(counting(counts), nullptr, nullptr);
  EXPECT_FALSE(panel.geometry());  // hidden: nothing to tell
  panel.show();
  panel.move(40, 30);
  const auto geometry = panel.geometry();
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->x, 40);
  EXPECT_EQ(geometry->y, 30);
  EXPECT_DOUBLE_EQ(geometry->scale, ::GetDpiForWindow(panel.handle()) / 96.0);
  const SIZE size = PanelWindow::outer_size(::GetDpiForWindow(panel.handle()));
  EXPECT_EQ(geometry->width, static_cast<std::uint32_t>(size.cx));
  EXPECT_EQ(geometry->height, static_cast<std::uint32_t>(size.cy));
  EXPECT_GT(geometry->work_width, 0u);
}

}  // namespace
}  // namespace kelo::win32::test
