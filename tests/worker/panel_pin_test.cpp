/*
 * Checks where the pinned panel goes and what pinning does to the shell. The position is worked
 * out from the work area, the panel size and the scale; PanelPin then moves the panel, keeps it
 * above other windows and remembers the earlier place for unpin.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/recording_shell.hpp"
#include "worker/panel_pin.hpp"

namespace kelo::worker {
namespace {

PanelGeometry geometry(double scale, std::int32_t x = 100, std::int32_t y = 200) {
  PanelGeometry g;
  g.work_x = 0;
  g.work_y = 32;
  g.work_width = 1920;
  g.work_height = 1048;
  g.scale = scale;
  g.x = x;
  g.y = y;
  g.width = 400;
  g.height = 740;
  return g;
}

// The margin is 24 times the scale with the fraction cut off. At scale 1.5 it is 36, so x is 1920
// - 400 - 36 = 1484 and y is 32 + 36 = 68.
TEST(PanelPin, PinnedPlaceIsTheTopRightCornerLessAScaledMargin) {
  using Pos = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(pinned_position(geometry(1.0)), (Pos{1920 - 400 - 24, 32 + 24}));
  EXPECT_EQ(pinned_position(geometry(1.5)), (Pos{1920 - 400 - 36, 32 + 36}));
  EXPECT_EQ(pinned_position(geometry(1.25)), (Pos{1920 - 400 - 30, 32 + 30}));
  EXPECT_EQ(pinned_position(geometry(1.33)), (Pos{1920 - 400 - 31, 32 + 31}));  // 31.92 → 31
  auto offset = geometry(2.0);
  offset.work_x = -1920;
  EXPECT_EQ(pinned_position(offset), (Pos{-1920 + 1920 - 400 - 48, 32 + 48}));
  // Absurd scales saturate instead of wrapping.
  const auto huge = pinned_position(geometry(1e300));
  EXPECT_EQ(huge.first, 1520 - std::numeric_limits<std::int32_t>::max());
  // Adding the top offset of 32 would overflow, so y stops at the largest value.
  EXPECT_EQ(huge.second, std::numeric_limits<std::int32_t>::max());
  // A scale that is not a number gives a margin of zero.
  EXPECT_EQ(pinned_position(geometry(std::numeric_limits<double>::quiet_NaN())),
            (Pos{1920 - 400, 32}));
}

TEST(PanelPin, RemembersTheFirstPlaceAndPutsThePanelBack) {
  test::RecordingShell shell;
  shell.set_geometry(geometry(1.0, 100, 200));
  PanelPin pin;
  pin.pin(shell);
  pin.pin(shell);  // already pinned: the place before the first pin stays remembered
  pin.unpin(shell);
  pin.unpin(shell);  // nothing remembered any more
  // The second unpin still switches "above" off but moves nothing.
  EXPECT_EQ(shell.panel_operations(),
            (std::vector<std::string>{"move 1496 56", "above on", "move 1496 56", "above on",
                                      "move 100 200", "above off", "above off"}));
}

TEST(PanelPin, WithoutGeometryOnlyKeepsThePanelAbove) {
  test::RecordingShell shell;
  PanelPin pin;
  pin.pin(shell);
  pin.unpin(shell);
  EXPECT_EQ(shell.panel_operations(), (std::vector<std::string>{"above on", "above off"}));
}

}  // namespace
}  // namespace kelo::worker
