// The page's zoom steps, which Ctrl+= and Ctrl+− take on every system: the panel's window keeps
// its size and the page gets fewer CSS pixels, laying itself out for them.
#pragma once

namespace kelo {

inline constexpr double page_zoom_min = 0.8;
inline constexpr double page_zoom_max = 2.0;

// The next zoom level from `current`, one step larger (`direction` > 0) or smaller, through
// 80, 90, 100, 110, 125, 150, 175 and 200 %; a level between steps goes to the next one.
double next_page_zoom(double current, int direction);

}  // namespace kelo
