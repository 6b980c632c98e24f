// The program's own images, embedded: the 33 × 36 tray image, the 38 × 36 image that marks a
// waiting update, and the window icon (128 × 128). Drawn by icons/draw_icons.py.
#pragma once

#include <cstddef>

namespace kelo::icons {

extern const unsigned char tray_png[];
extern const std::size_t tray_png_size;
extern const unsigned char tray_update_png[];
extern const std::size_t tray_update_png_size;
extern const unsigned char window_png[];
extern const std::size_t window_png_size;

}  // namespace kelo::icons
