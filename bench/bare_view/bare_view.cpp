// A bare web view to measure the panel against: one GTK window holding one WebKitGTK view that
// shows a one-line page, with the panel's web context (its own data folders, the sandbox, the
// cache model) and the panel's view settings, and nothing else: no tray, no core, no bridge, no
// page of ours. bench/shell_cost.mjs starts it through WebKitWebDriver in the same run as the
// program, so it also lets an automation session take its view, as an automation build does.
//
// Its folders are the ones the panel would use under this program's name:
// $XDG_DATA_HOME/kelo-bare-view/webkit and $XDG_CACHE_HOME/kelo-bare-view/webkit.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

constexpr int panel_width = 400;
constexpr int panel_height = 740;
constexpr char page[] = "<!doctype html><title>Bare</title><p>A bare web view.</p>";

struct Program {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  gtk_widget_show_all(program.window);
  return program.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Bare view");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// The page comes from a scheme of the program's own, as the panel's does, so that the page has
// the navigation timing the bench reads (a page loaded as text at about:blank has none).
void answer_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(sizeof page - 1));
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

std::string folder(const char* base) {
  return std::string(base) + "/kelo-bare-view/webkit";
}

}  // namespace

int main(int argc, char** argv) {
  g_set_prgname("kelo-bare-view");
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("cannot open the display\n", stderr);
    return 1;
  }
  const std::string data = folder(g_get_user_data_dir());
  const std::string cache = folder(g_get_user_cache_dir());
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  webkit_web_context_set_automation_allowed(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "bare-view", answer_page, nullptr, nullptr);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", TRUE, "enable-page-cache", FALSE,
      "javascript-can-open-windows-automatically", FALSE, "enable-back-forward-navigation-gestures",
      FALSE, "enable-html5-database", FALSE, "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  Program program;
  program.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                   settings, "is-controlled-by-automation", TRUE, nullptr));
  g_object_unref(settings);

  program.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(program.window), "Bare view");
  gtk_window_set_default_size(GTK_WINDOW(program.window), panel_width, panel_height);
  gtk_window_set_resizable(GTK_WINDOW(program.window), FALSE);
  gtk_container_add(GTK_CONTAINER(program.window), GTK_WIDGET(program.view));
  g_signal_connect(program.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect_swapped(program.view, "close", G_CALLBACK(gtk_widget_destroy), program.window);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &program);

  webkit_web_view_load_uri(program.view, "bare-view://page/index.html");
  gtk_widget_show_all(program.window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
