// WebDriver hooks for the end-to-end tests. Only a build configured with KELO_AUTOMATION carries
// them, and they are active only when the program is started with KELO_AUTOMATION=1; everything
// else behaves as in a normal start.
#pragma once

#include <functional>

#include "shell/gtk/asset_scheme.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace kelo::gtk {

// Whether this start lets a WebDriver session drive the panel.
bool automation_requested();

// Answers a session on `context` with the panel's own view: `present` shows the panel; closing
// the view (the session's end) runs `quit`.
void serve_automation(WebKitWebContext* context, WebKitWebView* view, std::function<void()> present,
                      std::function<void()> quit);

// `assets` that also write "[kelo] page asset asked for: <path>" for every request of the page
// when automation is requested (the tests count fetches with it); otherwise `assets` unchanged.
PageAssets traced_assets(PageAssets assets);

}  // namespace kelo::gtk
