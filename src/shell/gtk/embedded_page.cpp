#include "shell/gtk/embedded_page.hpp"

#include "shell/page_assets.hpp"

namespace kelo::gtk {

PageAssets embedded_page() {
  return [](std::string_view path) -> std::optional<PageAsset> {
    const auto* asset = page::find_asset(path);
    if (asset == nullptr) return std::nullopt;
    return PageAsset{asset->mime_type, asset->gzip_bytes};
  };
}

}  // namespace kelo::gtk
