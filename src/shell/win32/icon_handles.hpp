// Icons for the window and the tray from the program's embedded PNG images. UI thread only, with
// COM initialised on it (the images are decoded by the Windows Imaging Component).
#pragma once

#include <windows.h>

#include <cstddef>

namespace kelo::win32 {

// An icon of `side` × `side` pixels showing the PNG image scaled to fit, centred, its aspect
// kept, transparent around it; nullptr when the image cannot be decoded. The caller destroys it.
HICON make_icon(const unsigned char* png, std::size_t size, int side);

}  // namespace kelo::win32
