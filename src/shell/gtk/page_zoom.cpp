#include "shell/gtk/page_zoom.hpp"

#include <algorithm>

namespace kelo::gtk {

double text_scale_from_xft_dpi(int xft_dpi, int scale_factor) {
  // GTK reports no resolution (-1) when the desktop sets none.
  if (xft_dpi <= 0) return 1.0;
  // 196608 is 192 dpi; at scale factor 2 that leaves 96, so the zoom is 1.0.
  const double dpi = xft_dpi / 1024.0 / std::max(1, scale_factor);
  return std::clamp(dpi / 96.0, page_zoom_min, page_zoom_max);
}

}  // namespace kelo::gtk
