// The web view that shows the page: its own web context and data folders, the asset scheme,
// the bridge, no context menu, no navigation away from the page and no second window (a link
// the person clicks leaves for the desktop's default handler only through the outside-link
// rule that `open_url` applies), and the web process sandbox on.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/bridge.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitNavigationAction WebKitNavigationAction;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace kelo::gtk {

struct PageViewOptions {
  PageAssets assets;
  std::filesystem::path data_folder;   // WebKit's storage
  std::filesystem::path cache_folder;  // WebKit's caches
  bool automation = false;             // a WebDriver session may drive the view
  // Hands an address that passed the outside-link rule to the desktop.
  std::function<void(const std::string& uri)> open_outside;
};

// What the panel does with a navigation its page starts.
struct NavigationChoice {
  bool load = false;                   // the view goes on and loads it
  std::optional<std::string> open;     // the address, as the rule writes it, for the desktop
  std::optional<std::string> refused;  // why a link the person clicked is not opened
  bool operator==(const NavigationChoice&) const = default;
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

  // The panel shows only its own page, in its one view: `uri` is loaded when it is the page's
  // (or a blank frame) and asked for in place. Anything else is refused; when it was asked for
  // by the person (a link clicked in place or for a new window with any button or key, or a
  // script answering a click), it is handed to the outside-link rule and opened only when that
  // lets it through.
  static NavigationChoice choose(std::string_view uri, bool new_window, bool by_person);

 private:
  static int on_decide_policy(WebKitWebView*, void* decision, int type, void* self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, void* self);
  void carry_out(const NavigationChoice& choice) const;

  PageViewOptions options_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;  // floating until a window takes it; a reference held here
};

}  // namespace kelo::gtk
