/*
 * Connects a WebDriver session to the panel's existing view in a build with KELO_AUTOMATION; in
 * other builds the same functions do nothing and hand assets back unchanged. One heap record
 * carries the view and both callbacks through the signals: a started session is given the
 * program's name and version, then a handler that shows the panel and returns its view.
 */
#include "shell/gtk/automation.hpp"

#include <webkit2/webkit2.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kelo/settings.hpp"
#include "support/log.hpp"

namespace kelo::gtk {

#ifdef KELO_AUTOMATION

namespace {

struct Hooks {
  WebKitWebView* view;
  std::function<void()> present;
  std::function<void()> quit;
};

// Creates nothing: each request for a web view shows the panel and gets the same existing view.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& hooks = *static_cast<Hooks*>(data);
  hooks.present();
  return hooks.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(settings::product_name).c_str());
  guint64 parts[3] = {0, 0, 0};
  std::string_view version = settings::version;
  // "1.4.2" fills 1, 4 and 2. With "1.4" the rest is empty on the third pass, so parsing fails and
  // that part keeps its 0.
  for (auto& part : parts) {
    const auto dot = version.find('.');
    const auto digits = version.substr(0, dot);
    std::from_chars(digits.data(), digits.data() + digits.size(), part);
    version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
  }
  webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool automation_requested() {
  const char* value = std::getenv("KELO_AUTOMATION");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void serve_automation(WebKitWebContext* context, WebKitWebView* view, std::function<void()> present,
                      std::function<void()> quit) {
  // Lives as long as the process: a session may start at any time.
  auto* hooks = new Hooks{view, std::move(present), std::move(quit)};
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), hooks);
  // Swapped, so the hooks arrive as the first argument and the handler can leave out the view.
  g_signal_connect_swapped(
      view, "close", G_CALLBACK(+[](gpointer data) { static_cast<Hooks*>(data)->quit(); }), hooks);
}

PageAssets traced_assets(PageAssets assets) {
  if (!automation_requested()) return assets;
  // Logs before the lookup, so a path that has no asset is written too.
  return [assets = std::move(assets)](std::string_view path) {
    log::kelo("page asset asked for: " + std::string(path));
    return assets(path);
  };
}

#else

bool automation_requested() {
  return false;
}

void serve_automation(WebKitWebContext*, WebKitWebView*, std::function<void()>,
                      std::function<void()>) {}

PageAssets traced_assets(PageAssets assets) {
  return assets;
}

#endif

}  // namespace kelo::gtk
