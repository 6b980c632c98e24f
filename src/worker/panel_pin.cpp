/*
 * Computes the pinned corner and moves the panel there and back. pin fills the saved position and
 * unpin empties it, so a second unpin moves nothing. The mutex covers only that saved position and
 * is released before the shell is asked to move the panel.
 */
#include "worker/panel_pin.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelo::worker {

namespace {

using Limits = std::numeric_limits<std::int32_t>;

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

// The scale times 24, toward zero; out-of-range values stop at the ends, NaN reads as 0.
std::int32_t margin_for(double scale) {
  // Converting an out-of-range double to an integer is undefined, so the checks below must come
  // before the cast.
  const double margin = std::trunc(scale * 24.0);
  if (std::isnan(margin)) return 0;
  if (margin <= static_cast<double>(Limits::min())) return Limits::min();
  if (margin >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<std::int32_t>(margin);
}

}  // namespace

std::pair<std::int32_t, std::int32_t> pinned_position(const PanelGeometry& geometry) {
  const std::int64_t margin = margin_for(geometry.scale);
  // With a work area at 1920, 1920 wide, a panel 400 wide and scale 1.5, the margin is 36 and x is
  // 3404. The 64-bit sums cannot overflow before saturate narrows them.
  const std::int64_t x =
      std::int64_t{geometry.work_x} + geometry.work_width - geometry.width - margin;
  const std::int64_t y = std::int64_t{geometry.work_y} + margin;
  return {saturate(x), saturate(y)};
}

void PanelPin::pin(Shell& shell) {
  if (const auto geometry = shell.panel_geometry()) {
    const auto [x, y] = pinned_position(*geometry);
    {
      std::lock_guard lock(mutex_);
      // A repeated pin would otherwise record the pinned place as the one to return to.
      if (!saved_) saved_.emplace(geometry->x, geometry->y);
    }
    shell.move_panel(x, y);
  }
  shell.keep_panel_above(true);
}

void PanelPin::unpin(Shell& shell) {
  std::optional<std::pair<std::int32_t, std::int32_t>> saved;
  {
    std::lock_guard lock(mutex_);
    saved = std::exchange(saved_, std::nullopt);
  }
  if (saved) shell.move_panel(saved->first, saved->second);
  shell.keep_panel_above(false);
}

}  // namespace kelo::worker
