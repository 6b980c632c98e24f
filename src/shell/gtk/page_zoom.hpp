// The page's zoom: the desktop's text scale to start from, and the steps Ctrl+= and Ctrl+−
// take from there. The panel's window keeps its size; the page gets fewer CSS pixels and lays
// itself out for them.
#pragma once

namespace kelo::gtk {

inline constexpr double page_zoom_min = 0.8;
inline constexpr double page_zoom_max = 2.0;

// The desktop's text scale from GTK's font resolution (`gtk-xft-dpi`, 1024ths of a dot per inch)
// and the window's scale factor (which GTK folds into the resolution on some desktops and that
// the web view already applies to everything): 1 at 96 dpi, kept within the zoom's bounds.
double text_scale_from_xft_dpi(int xft_dpi, int scale_factor);

// The next zoom level from `current`, one step larger (`direction` > 0) or smaller, through
// 80, 90, 100, 110, 125, 150, 175 and 200 %; a level between steps goes to the next one.
double next_page_zoom(double current, int direction);

}  // namespace kelo::gtk
