#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

#include "kelo/settings.hpp"
#include "platform/default_handler.hpp"
#include "platform/paths.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/desktop.hpp"
#include "shell/gtk/folder_chooser.hpp"
#include "shell/gtk/page_view.hpp"
#include "shell/gtk/panel_window.hpp"
#include "shell/gtk/request_notices.hpp"
#include "shell/gtk/tray.hpp"
#include "shell/gtk/ui_thread.hpp"
#include "shell/icon_images.hpp"
#include "shell/tray_choices.hpp"
#include "support/log.hpp"

namespace kelo::gtk {

struct GtkShell::Parts {
  UiThread ui;
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<PageView> page;
  std::unique_ptr<PanelWindow> panel;
  std::unique_ptr<Tray> tray;
  std::unique_ptr<RequestNotices> notices;
  bool tray_tried = false;
};

namespace {

GdkPixbuf* window_icon() {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(icons::window_png, icons::window_png_size, nullptr);
  GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  return icon;
}

std::filesystem::path user_folder(const char* base) {
  return std::filesystem::path(base) / std::string(settings::app_identifier);
}

}  // namespace

void GtkShell::prepare_environment() {
  // WebKit opens a remote inspector port whenever this is set, automation or not: only a test
  // build started for automation keeps it (WebKitWebDriver talks through it).
  if (!automation_requested()) ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  // WEBKIT_DISABLE_DMABUF_RENDERER is left to the person: under Xvfb with software rendering the
  // default renderer paints the panel (the end-to-end screenshot shows it), and turning it off
  // costs GPU set-ups their acceleration. Someone hit by the blank-window fault sets it.
  // The program's name keys the window class (and the desktop entry's StartupWMClass).
  g_set_prgname("kelo");
  g_set_application_name(std::string(settings::product_name).c_str());
}

GtkShell::GtkShell(GtkShellOptions options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>()) {}

std::expected<std::unique_ptr<GtkShell>, std::string> GtkShell::build(GtkShellOptions options) {
  if (options.commands == nullptr) return std::unexpected("no command table was given");
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected("cannot open the display");
  }
  std::unique_ptr<GtkShell> shell(new GtkShell(std::move(options)));
  // Read at start, so that a restart after an update starts the file now at that path.
  shell->executable_ = platform::running_executable();
  GtkShell& self = *shell;
  Parts& parts = *self.parts_;

  parts.bridge = std::make_unique<Bridge>(*self.options_.commands, parts.ui, [&parts] {
    if (parts.panel) parts.panel->start_drag();
  });
  const bool automation = automation_requested();
  PageViewOptions page;
  page.assets = traced_assets(self.options_.assets);
  page.data_folder = user_folder(g_get_user_data_dir()) / "webkit";
  page.cache_folder = user_folder(g_get_user_cache_dir()) / "webkit";
  page.automation = automation;
  page.open_outside = [](const std::string& uri) {
    if (auto opened = platform::open_with_default_handler(uri); !opened) {
      log::kelo("could not open a link: " + opened.error());
    }
  };
  parts.page = std::make_unique<PageView>(std::move(page), *parts.bridge);

  GdkPixbuf* icon = window_icon();
  parts.panel = std::make_unique<PanelWindow>(
      GTK_WIDGET(parts.page->view()), icon, [&self] { self.emit("kelo-dismissed", "null"); },
      [&self] { self.emit("kelo://raised", "null"); });
  if (icon != nullptr) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  parts.notices = std::make_unique<RequestNotices>(
      [&parts] { return parts.panel->in_front(); },
      [&parts](const std::string& token) { parts.panel->show_activated(token); });
  if (automation) {
    serve_automation(
        parts.page->context(), parts.page->view(), [&parts] { parts.panel->show(); },
        [&self] { self.quit(); });
  }
  parts.page->load();
  parts.panel->show();
  return shell;
}

GtkShell::~GtkShell() {
  parts_->notices.reset();
  parts_->tray.reset();
  parts_->panel.reset();
  parts_->page.reset();
}

void GtkShell::run() {
  // The tray is built once the loop is running, so a slow tray host never delays the panel.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer self) {
        static_cast<GtkShell*>(self)->build_tray();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  parts_->ui.close();
}

void GtkShell::quit() {
  parts_->ui.post([] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

void GtkShell::build_tray() {
  if (parts_->tray_tried) return;
  parts_->tray_tried = true;
  TrayActions actions;
  actions.open = [this] { show_panel(); };
  actions.machine = [this](const std::string& command) {
    run_tray_command(options_.commands, command);
  };
  actions.quit = [this] { quit(); };
  actions.update = [this] {
    choose_tray_update(
        options_.update_chosen, [this] { restart(); }, [this] { show_panel(); });
  };
  auto tray = Tray::build(options_.runtime_folder, std::move(actions));
  if (!tray) {
    log::kelo("no menu bar item: " + tray.error());
    return;
  }
  parts_->tray = std::move(*tray);
  if (last_status_) parts_->tray->status_changed(*last_status_);
  if (ready_version_) parts_->tray->update_ready(*ready_version_);
}

void GtkShell::emit(std::string_view event, std::string payload) {
  parts_->ui.post([this, event = std::string(event), payload = std::move(payload)] {
    parts_->bridge->deliver(event, payload);
    // The tray listens to the status and to a ready update too.
    if (event == "kelo://status") {
      last_status_ = payload;
      if (parts_->tray) parts_->tray->status_changed(payload);
    } else if (event == "kelo://approval-gone") {
      // A request the worker withdrew takes its notification with it, whatever the page does.
      const auto id = parse_whole(payload);
      if (id && id->is_string()) parts_->notices->withdraw(id->get<std::string>());
    } else if (event == "kelo://update-ready") {
      const auto version = parse_whole(payload);
      if (version && version->is_string()) {
        ready_version_ = version->get<std::string>();
        if (parts_->tray) parts_->tray->update_ready(*ready_version_);
      }
    }
  });
}

void GtkShell::show_panel() {
  parts_->ui.post([this] { parts_->panel->show(); });
}

void GtkShell::hide_panel() {
  parts_->ui.post([this] { parts_->panel->hide(); });
}

void GtkShell::minimise_panel() {
  parts_->ui.post([this] { parts_->panel->minimise(); });
}

bool GtkShell::panel_visible() {
  bool visible = false;
  parts_->ui.run_and_wait([&] { visible = parts_->panel->visible(); });
  return visible;
}

std::optional<PanelGeometry> GtkShell::panel_geometry() {
  std::optional<PanelGeometry> geometry;
  parts_->ui.run_and_wait([&] { geometry = parts_->panel->geometry(); });
  return geometry;
}

void GtkShell::move_panel(std::int32_t x, std::int32_t y) {
  parts_->ui.post([this, x, y] { parts_->panel->move(x, y); });
}

void GtkShell::keep_panel_above(bool above) {
  parts_->ui.post([this, above] { parts_->panel->keep_above(above); });
}

void GtkShell::choose_folder(std::string title,
                             std::function<void(std::optional<std::string>)> done) {
  parts_->ui.post([title = std::move(title), done = std::move(done)]() mutable {
    gtk::choose_folder(title, std::move(done));
  });
}

std::expected<void, std::string> GtkShell::open_url(std::string_view url) {
  return platform::open_with_default_handler(url);
}

void GtkShell::notify_request(std::string id, std::string title, std::string body) {
  parts_->ui.post([this, id = std::move(id), title = std::move(title), body = std::move(body)] {
    parts_->notices->notify(id, title, body);
  });
}

void GtkShell::withdraw_notification(std::string id) {
  parts_->ui.post([this, id = std::move(id)] { parts_->notices->withdraw(id); });
}

void GtkShell::restart() {
  const std::string failure = restart_as(executable_);
  log::kelo("could not restart: " + failure);
}

}  // namespace kelo::gtk
