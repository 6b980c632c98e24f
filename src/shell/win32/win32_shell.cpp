#include "shell/win32/win32_shell.hpp"

#include "platform/default_handler.hpp"
#include "platform/paths.hpp"
#include "shell/icon_images.hpp"
#include "shell/tray_choices.hpp"
#include "shell/win32/icon_handles.hpp"
#include "shell/win32/panel_window.hpp"
#include "shell/win32/request_notices.hpp"
#include "shell/win32/restart.hpp"
#include "shell/win32/ui_queue.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace kelo::win32 {

Win32Shell::Win32Shell(Win32ShellOptions options)
    : options_(std::move(options)), ui_(std::make_unique<UiQueue>()) {
  // Read at start, so that a restart after an update starts the file now at that path.
  executable_ = platform::running_executable();
  big_icon_ = make_icon(icons::window_png, icons::window_png_size,
                        ::GetSystemMetricsForDpi(SM_CXICON, ::GetDpiForSystem()));
  small_icon_ = make_icon(icons::window_png, icons::window_png_size,
                          ::GetSystemMetricsForDpi(SM_CXSMICON, ::GetDpiForSystem()));
  PanelEvents events;
  events.closed = [this] { deliver("kelo-dismissed", "null"); };
  // The page refreshes what it shows when the panel comes forward.
  events.raised = [this] { deliver("kelo://raised", "null"); };
  events.resized = [this](RECT bounds) {
    if (page_) page_->fit(bounds);
  };
  events.focus_page = [this] {
    if (page_) page_->focus();
  };
  events.visibility = [this](bool visible) {
    if (page_) page_->set_visible(visible);
  };
  panel_ = std::make_unique<PanelWindow>(std::move(events), big_icon_, small_icon_);
  notices_ = std::make_unique<RequestNotices>(
      [this] { return tray_.get(); }, [this] { return panel_->in_front(); },
      [this] { panel_->show(); }, options_.notice_delay.value_or(std::chrono::milliseconds(1500)));
}

Win32Shell::~Win32Shell() {
  ui_->close();
  notices_.reset();
  tray_.reset();
  page_.reset();
  panel_.reset();
  if (big_icon_ != nullptr) ::DestroyIcon(big_icon_);
  if (small_icon_ != nullptr) ::DestroyIcon(small_icon_);
}

HWND Win32Shell::panel_handle() const {
  return panel_->handle();
}

void Win32Shell::make_page(const PageHostFactory& factory,
                           std::function<void(std::optional<PageHostFailure>)> made) {
  PageHostOptions page;
  page.commands = options_.commands;
  page.user_data_folder = options_.user_data_folder;
  page.start_drag = [this] { panel_->start_drag(); };
  page.focused = [this] { panel_->page_focused(); };
  factory(panel_->handle(), std::move(page),
          [this,
           made = std::move(made)](std::expected<std::unique_ptr<PageHost>, PageHostFailure> host) {
            if (!host) {
              made(host.error());
              return;
            }
            page_ = std::move(*host);
            RECT client{};
            ::GetClientRect(panel_->handle(), &client);
            page_->fit(client);
            page_->set_visible(panel_->visible());
            for (auto& [event, payload] : early_events_) page_->deliver(event, payload);
            early_events_.clear();
            made(std::nullopt);
          });
}

void Win32Shell::run() {
  // The tray is built once the loop runs, so a slow taskbar never delays the panel.
  ui_->post([this] { build_tray(); });
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  ui_->close();
}

bool Win32Shell::run_until(const std::function<bool()>& done) {
  MSG message;
  while (!done()) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return true;
}

void Win32Shell::quit() {
  ui_->post([] { ::PostQuitMessage(0); });
}

void Win32Shell::build_tray() {
  if (tray_tried_) return;
  tray_tried_ = true;
  TrayActions actions;
  actions.open = [this] { panel_->show(); };
  actions.machine = [this](const std::string& command) {
    run_tray_command(options_.commands, command);
  };
  actions.quit = [this] { quit(); };
  actions.update = [this] {
    choose_tray_update(
        options_.update_chosen, [this] { restart(); }, [this] { panel_->show(); });
  };
  actions.balloon_chosen = [this] { notices_->chosen(); };
  tray_ = std::make_unique<Tray>(std::move(actions), options_.tray_notify, options_.tray_menu);
  // The tray stays and adds its icon once Explorer is there.
  if (const auto failure = tray_->failure()) log::kelo("no menu bar item: " + *failure);
  if (last_status_) tray_->status_changed(*last_status_);
  if (ready_version_) tray_->update_ready(*ready_version_);
}

void Win32Shell::deliver(const std::string& event, const std::string& payload) {
  if (page_) {
    page_->deliver(event, payload);
  } else {
    early_events_.emplace_back(event, payload);
  }
}

void Win32Shell::emit(std::string_view event, std::string payload) {
  ui_->post([this, event = std::string(event), payload = std::move(payload)] {
    deliver(event, payload);
    // The tray listens to the status and to a ready update too.
    if (event == "kelo://status") {
      last_status_ = payload;
      if (tray_) tray_->status_changed(payload);
    } else if (event == "kelo://approval-gone") {
      // A request the worker withdrew takes its balloon with it, whatever the page does.
      const auto id = parse_whole(payload);
      if (id && id->is_string()) notices_->withdraw(id->get<std::string>());
    } else if (event == "kelo://update-ready") {
      const auto version = parse_whole(payload);
      if (version && version->is_string()) {
        ready_version_ = version->get<std::string>();
        if (tray_) tray_->update_ready(*ready_version_);
      }
    }
  });
}

void Win32Shell::show_panel() {
  ui_->post([this] { panel_->show(); });
}

void Win32Shell::hide_panel() {
  ui_->post([this] { panel_->hide(); });
}

void Win32Shell::minimise_panel() {
  ui_->post([this] { panel_->minimise(); });
}

bool Win32Shell::panel_visible() {
  bool visible = false;
  ui_->run_and_wait([&] { visible = panel_->visible(); });
  return visible;
}

std::optional<PanelGeometry> Win32Shell::panel_geometry() {
  std::optional<PanelGeometry> geometry;
  ui_->run_and_wait([&] { geometry = panel_->geometry(); });
  return geometry;
}

void Win32Shell::move_panel(std::int32_t x, std::int32_t y) {
  ui_->post([this, x, y] { panel_->move(x, y); });
}

void Win32Shell::keep_panel_above(bool above) {
  ui_->post([this, above] { panel_->keep_above(above); });
}

void Win32Shell::choose_folder(std::string title,
                               std::function<void(std::optional<std::string>)> done) {
  ui_->post([this, title = std::move(title), done = std::move(done)]() mutable {
    FolderChooserOptions chooser;
    chooser.owner = panel_->handle();
    chooser.title = std::move(title);
    chooser.shown = options_.chooser_shown;
    win32::choose_folder(std::move(chooser),
                         [this, done = std::move(done)](std::optional<std::string> chosen) {
                           // Back on the UI thread, as every answer of the shell comes.
                           ui_->post([done, chosen = std::move(chosen)] { done(chosen); });
                         });
  });
}

std::expected<void, std::string> Win32Shell::open_url(std::string_view url) {
  return platform::open_with_default_handler(url);
}

void Win32Shell::notify_request(std::string id, std::string title, std::string body) {
  ui_->post([this, id = std::move(id), title = std::move(title), body = std::move(body)] {
    notices_->notify(id, title, body);
  });
}

void Win32Shell::withdraw_notification(std::string id) {
  ui_->post([this, id = std::move(id)] { notices_->withdraw(id); });
}

void Win32Shell::restart() {
  const std::string failure = start_again(executable_, options_.chosen_variables, [this] {
    // The icon goes with this process; the new one adds its own.
    ui_->run_and_wait([this] { tray_.reset(); });
    if (options_.before_restart) options_.before_restart();
  });
  log::kelo("could not restart: " + failure);
}

}  // namespace kelo::win32
