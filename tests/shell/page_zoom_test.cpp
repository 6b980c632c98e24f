#include "shell/gtk/page_zoom.hpp"

#include <gtest/gtest.h>

namespace kelo::gtk {
namespace {

TEST(PageZoom, StepsUpAndDownThroughTheLevelsAndStopsAtTheEnds) {
  struct Case {
    double current;
    int direction;
    double next;
  };
  const Case cases[] = {
      {1.0, 1, 1.1},   {1.1, 1, 1.25},      {1.75, 1, 2.0}, {2.0, 1, 2.0},
      {1.0, -1, 0.9},  {0.9, -1, 0.8},      {0.8, -1, 0.8}, {1.3, 1, 1.5},
      {1.3, -1, 1.25}, {1.2499999, 1, 1.5}, {2.6, -1, 2.0}, {0.5, 1, 0.8},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(next_page_zoom(c.current, c.direction), c.next)
        << c.current << " " << c.direction;
  }
}

TEST(PageZoom, TextScaleFollowsTheFontResolutionWithinBounds) {
  struct Case {
    int xft_dpi;
    int scale_factor;
    double scale;
  };
  const Case cases[] = {
      {96 * 1024, 1, 1.0},   {120 * 1024, 1, 1.25}, {192 * 1024, 2, 1.0}, {144 * 1024, 1, 1.5},
      {-1, 1, 1.0},          {0, 1, 1.0},           {480 * 1024, 1, 2.0}, {48 * 1024, 1, 0.8},
      {240 * 1024, 2, 1.25}, {96 * 1024, 0, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(text_scale_from_xft_dpi(c.xft_dpi, c.scale_factor), c.scale)
        << c.xft_dpi << " " << c.scale_factor;
  }
}

}  // namespace
}  // namespace kelo::gtk
