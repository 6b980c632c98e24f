// The page embedded in the program at build time, as the asset scheme reads it.
#pragma once

#include "shell/gtk/asset_scheme.hpp"

namespace kelo::gtk {

PageAssets embedded_page();

}  // namespace kelo::gtk
