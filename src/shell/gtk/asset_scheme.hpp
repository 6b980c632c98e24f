// The page's own origin: a private URI scheme answered from the assets embedded in the program,
// each sent with the content security policy. Nothing is read from disk or the network.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace kelo::gtk {

struct PageAsset {
  std::string_view mime_type;
  std::string_view gzip_bytes;  // the file, gzip-compressed
};

// Finds an asset by its path without a leading slash ("index.html" is the entry).
using PageAssets = std::function<std::optional<PageAsset>(std::string_view path)>;

inline constexpr std::string_view asset_scheme = "kelo-panel";
inline constexpr std::string_view page_address = "kelo-panel://app/index.html";

// The policy sent with every asset: scripts, styles, fonts and connections only from the page's
// own origin (inline styles allowed, images also as data: addresses).
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self' ipc:";

// Whether `uri` belongs to the page's own origin.
bool is_page_address(std::string_view uri);

// Answers the scheme on `context` from `assets`.
void register_asset_scheme(WebKitWebContext* context, PageAssets assets);

// The asset's bytes inflated; the error is the decompressor's text.
std::optional<std::string> inflate_gzip(std::string_view gzip_bytes, std::string* error = nullptr);

}  // namespace kelo::gtk
