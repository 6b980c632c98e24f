// The page's zoom on this desktop: its text scale to start from; Ctrl+= and Ctrl+− take the
// steps of shell/page_zoom.hpp from there.
#pragma once

#include "shell/page_zoom.hpp"

namespace kelo::gtk {

// The desktop's text scale from GTK's font resolution (`gtk-xft-dpi`, 1024ths of a dot per inch)
// and the window's scale factor (which GTK folds into the resolution on some desktops and that
// the web view already applies to everything): 1 at 96 dpi, kept within the zoom's bounds.
double text_scale_from_xft_dpi(int xft_dpi, int scale_factor);

}  // namespace kelo::gtk
