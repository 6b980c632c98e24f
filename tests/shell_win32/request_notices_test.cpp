// Balloons for waiting requests: shown with the request's words only when the panel is not in
// front a moment later, taken away with the request, and bringing the panel forward when clicked.
#include "shell/win32/request_notices.hpp"

#include <gtest/gtest.h>

#include "pump.hpp"
#include "shell/win32/tray.hpp"
#include "taskbar_record.hpp"

namespace kelo::win32::test {
namespace {

struct RequestNoticesFixture : ::testing::Test {
  ComForTest com;
  TaskbarRecord taskbar;
  bool in_front = false;
  int opened = 0;
  std::unique_ptr<Tray> tray;
  std::unique_ptr<RequestNotices> notices;

  void SetUp() override {
    TrayActions actions;
    actions.balloon_chosen = [this] { notices->chosen(); };
    tray = std::make_unique<Tray>(std::move(actions), taskbar.notify());
    notices =
        std::make_unique<RequestNotices>([this] { return tray.get(); }, [this] { return in_front; },
                                         [this] { ++opened; }, std::chrono::milliseconds(0));
  }
  std::vector<NOTIFYICONDATAW> balloons() const {
    std::vector<NOTIFYICONDATAW> shown;
    for (const auto& data : taskbar.of(NIM_MODIFY)) {
      if (data.uFlags & NIF_INFO) shown.push_back(data);
    }
    return shown;
  }
};

TEST_F(RequestNoticesFixture, ABalloonCarriesTheRequestsWordsAndClickingItOpensThePanel) {
  notices->notify("a1", "Kelo needs you", "Bash wants to run a command.");
  ASSERT_TRUE(pump_until([&] { return notices->showing().has_value(); }));
  const auto shown = balloons();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].szInfoTitle, L"Kelo needs you");
  EXPECT_STREQ(shown[0].szInfo, L"Bash wants to run a command.");
  ::SendMessageW(tray->window(), Tray::callback_message, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  EXPECT_EQ(opened, 1);
}

TEST_F(RequestNoticesFixture, NothingShowsWhileThePanelIsInFront) {
  in_front = true;
  notices->notify("a1", "Kelo needs you", "Bash wants to run a command.");
  // Dropped once its moment passed, without a balloon.
  ASSERT_TRUE(pump_until([&] { return notices->held() == 0; }));
  EXPECT_TRUE(balloons().empty());
  EXPECT_FALSE(notices->showing());
}

TEST_F(RequestNoticesFixture, AWithdrawnRequestTakesItsBalloonAway) {
  notices->notify("a1", "Kelo needs you", "first");
  ASSERT_TRUE(pump_until([&] { return notices->showing() == "a1"; }));
  notices->withdraw("a1");
  const auto shown = balloons();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_STREQ(shown[1].szInfo, L"");
  EXPECT_FALSE(notices->showing());
  // Withdrawn before its moment: never shown.
  notices->notify("a2", "Kelo needs you", "second");
  notices->withdraw("a2");
  EXPECT_EQ(notices->held(), 0u);
  pump();
  EXPECT_EQ(balloons().size(), 2u);
  // A click on no balloon opens nothing.
  notices->chosen();
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace kelo::win32::test
