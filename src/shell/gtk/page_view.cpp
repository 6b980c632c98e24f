#include "shell/gtk/page_view.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>

#include "shell/gtk/page_zoom.hpp"
#include "support/log.hpp"
#include "support/outside_link.hpp"

namespace kelo::gtk {

namespace {

bool blocks_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "ran out of memory";
  log::kelo(std::string("the page's web process ") + why + "; loading the page again");
  webkit_web_view_load_uri(view, std::string(page_address).c_str());
}

// The desktop's text scale, from GTK's font resolution and the main monitor's scale factor.
double desktop_text_scale() {
  GtkSettings* settings = gtk_settings_get_default();
  int xft_dpi = -1;
  if (settings != nullptr) g_object_get(settings, "gtk-xft-dpi", &xft_dpi, nullptr);
  int scale_factor = 1;
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr) {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
      monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor != nullptr) scale_factor = gdk_monitor_get_scale_factor(monitor);
  }
  return text_scale_from_xft_dpi(xft_dpi, scale_factor);
}

// Ctrl+= (or +) and Ctrl+− zoom the page a step; Ctrl+0 goes back to the desktop's text scale.
gboolean on_zoom_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK && modifiers != (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
    return FALSE;
  }
  auto* view = WEBKIT_WEB_VIEW(widget);
  const double current = webkit_web_view_get_zoom_level(view);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      webkit_web_view_set_zoom_level(view, next_page_zoom(current, 1));
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      webkit_web_view_set_zoom_level(view, next_page_zoom(current, -1));
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(view, desktop_text_scale());
      return TRUE;
    default:
      return FALSE;
  }
}

// A change of the desktop's text scale takes the page to it.
void on_text_scale_changed(GObject*, GParamSpec*, gpointer view) {
  webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), desktop_text_scale());
}

}  // namespace

PageView::PageView(PageViewOptions options, Bridge& bridge) : options_(std::move(options)) {
  // Kelo's own folders, not the ones WebKit would derive from the program's name.
  const std::string data = options_.data_folder.string();
  const std::string cache = options_.cache_folder.string();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_sandbox_enabled(context_, TRUE);
  // Not DOCUMENT_VIEWER: that model keeps no resource that nothing uses at the moment, so the
  // fonts the page preloads are dropped at its load event and fetched again at first layout,
  // too late for font-display: optional. This one keeps a small cache of such resources; the
  // back/forward cache it would allow stays off through the settings below.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_asset_scheme(context_, options_.assets);
  if (options_.automation) webkit_web_context_set_automation_allowed(context_, TRUE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  bridge.install(content);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", options_.automation ? TRUE : FALSE, "enable-page-cache", FALSE,
      "javascript-can-open-windows-automatically", FALSE, "enable-back-forward-navigation-gestures",
      FALSE, "enable-html5-database", FALSE,
      // The panel is one small page: painting it without the compositor keeps it as smooth
      // and costs far less memory (measured here under Xvfb at idle: 299 MB of PSS across the
      // program and WebKit's processes with compositing, 208 MB without).
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_ref_sink(view_);
  g_object_unref(settings);
  g_object_unref(content);
  bridge.attach(view_);

  // The page follows the desktop's text scale, and Ctrl+= / Ctrl+− / Ctrl+0 on top of it.
  webkit_web_view_set_zoom_level(view_, desktop_text_scale());
  g_signal_connect(view_, "key-press-event", G_CALLBACK(on_zoom_key), nullptr);
  if (GtkSettings* gtk_settings = gtk_settings_get_default(); gtk_settings != nullptr) {
    g_signal_connect_object(gtk_settings, "notify::gtk-xft-dpi", G_CALLBACK(on_text_scale_changed),
                            view_, G_CONNECT_DEFAULT);
  }
  g_signal_connect(view_, "context-menu", G_CALLBACK(blocks_context_menu), nullptr);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

PageView::~PageView() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
  g_object_unref(context_);
}

void PageView::load() {
  webkit_web_view_load_uri(view_, std::string(page_address).c_str());
}

NavigationChoice PageView::choose(std::string_view uri, bool new_window, bool by_person) {
  NavigationChoice choice;
  if (!new_window && (is_page_address(uri) || uri == "about:blank")) {
    choice.load = true;
    return choice;
  }
  // Windows and navigations a script starts on its own go nowhere.
  if (!by_person) return choice;
  if (auto link = outside_link(uri)) {
    choice.open = std::move(*link);
  } else {
    choice.refused = std::move(link.error());
  }
  return choice;
}

int PageView::on_decide_policy(WebKitWebView*, void* decision_pointer, int type,
                               void* self_pointer) {
  auto& self = *static_cast<PageView*>(self_pointer);
  auto* decision = static_cast<WebKitPolicyDecision*>(decision_pointer);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's default

  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* address = webkit_uri_request_get_uri(request);
  const std::string uri = address != nullptr ? address : "";
  // A link clicked (even by a script of the page's: the rule stands between it and the
  // desktop, as it does for `open_url`), or anything the person's own input set going.
  const bool by_person =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      webkit_navigation_action_is_user_gesture(action);
  const auto choice = choose(uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, by_person);
  if (choice.load) return FALSE;
  webkit_policy_decision_ignore(decision);
  self.carry_out(choice);
  return TRUE;
}

GtkWidget* PageView::on_create(WebKitWebView*, WebKitNavigationAction* action, void* self_pointer) {
  // window.open reaches here without a policy decision: the same choice, and never a view.
  auto& self = *static_cast<PageView*>(self_pointer);
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  self.carry_out(choose(address != nullptr ? address : "", /*new_window=*/true,
                        webkit_navigation_action_is_user_gesture(action)));
  return nullptr;
}

void PageView::carry_out(const NavigationChoice& choice) const {
  if (choice.open && options_.open_outside) options_.open_outside(*choice.open);
  if (choice.refused) log::kelo("a link in the panel was not opened: " + *choice.refused);
}

}  // namespace kelo::gtk
