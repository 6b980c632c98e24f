/*
 * Derives a starting zoom from a font resolution and steps through a fixed table of zoom levels.
 */
#include "shell/gtk/page_zoom.hpp"

#include <algorithm>
#include <array>

namespace kelo::gtk {

namespace {

constexpr std::array<double, 8> steps{0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};
constexpr double nearly = 0.001;

}  // namespace

double text_scale_from_xft_dpi(int xft_dpi, int scale_factor) {
  // GTK reports no resolution (-1) when the desktop sets none.
  if (xft_dpi <= 0) return 1.0;
  // 196608 is 192 dpi; at scale factor 2 that leaves 96, so the zoom is 1.0.
  const double dpi = xft_dpi / 1024.0 / std::max(1, scale_factor);
  return std::clamp(dpi / 96.0, page_zoom_min, page_zoom_max);
}

double next_page_zoom(double current, int direction) {
  if (direction > 0) {
    for (const double step : steps) {
      // Without the margin, a level a rounding error below 1.1 would step to 1.1 again.
      if (step > current + nearly) return step;
    }
    return page_zoom_max;
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (*step < current - nearly) return *step;
  }
  return page_zoom_min;
}

}  // namespace kelo::gtk
