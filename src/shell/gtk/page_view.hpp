// The web view that shows the page: its own web context and data folders, the asset scheme,
// the bridge, no context menu, no navigation away from the page (links meant for a new window
// go to the desktop's default handler instead), and the web process sandbox on.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/bridge.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace kelo::gtk {

struct PageViewOptions {
  PageAssets assets;
  std::filesystem::path data_folder;   // WebKit's storage
  std::filesystem::path cache_folder;  // WebKit's caches
  bool automation = false;             // a WebDriver session may drive the view
  std::function<void(const std::string& uri)> open_outside;
};

class PageView {
 public:
  PageView(PageViewOptions options, Bridge& bridge);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  WebKitWebView* view() const { return view_; }
  WebKitWebContext* context() const { return context_; }

  // Loads the page's entry.
  void load();

  // Whether a click on `uri` may leave for the desktop's default handler.
  static bool opens_outside(std::string_view uri);

 private:
  static int on_decide_policy(WebKitWebView*, void* decision, int type, void* self);

  PageViewOptions options_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;  // floating until a window takes it; a reference held here
};

}  // namespace kelo::gtk
