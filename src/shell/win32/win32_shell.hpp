// The desktop shell of this program on Windows: the panel window with its page, the tray with
// its balloons, the folder chooser, links to the desktop, and restart. It implements the core's
// Shell seam; every member may be called from any thread and is carried out on the UI thread
// (the one that made the shell and runs its loop), through a queue of that thread's own.
#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"
#include "shell/win32/folder_chooser.hpp"
#include "shell/win32/page_host.hpp"
#include "shell/win32/tray.hpp"
#include "support/command_table.hpp"

namespace kelo::win32 {

class PanelWindow;
class RequestNotices;
class UiQueue;

// Makes the page inside the panel: PageHost::create, unless a test stands in for it.
using PageHostFactory = std::function<void(HWND panel, PageHostOptions, PageHost::Made)>;

struct Win32ShellOptions {
  const CommandTable* commands = nullptr;
  // The web view's user data folder (made already).
  std::filesystem::path user_data_folder;
  // The tray's "Restart to update to …" choice; restart() when not given.
  std::function<void()> update_chosen;
  // Runs just before a restart ends this process, after the new one was made and before it
  // runs: what must not be held twice (the single-instance lock) is let go here.
  std::function<void()> before_restart;
  // Environment variables this process chose for itself, which a restarted one chooses afresh.
  std::vector<std::wstring> chosen_variables;
  // For tests: the taskbar, the tray menu, the folder chooser's dialog, the balloons' delay.
  TrayNotify tray_notify;
  TrayMenuChooser tray_menu;
  std::function<void(IFileOpenDialog&)> chooser_shown;
  std::optional<std::chrono::milliseconds> notice_delay;
};

class Win32Shell : public Shell {
 public:
  // Makes the panel, hidden; call on the thread that will run the loop, with COM initialised
  // single-threaded on it.
  explicit Win32Shell(Win32ShellOptions options);
  ~Win32Shell() override;
  Win32Shell(const Win32Shell&) = delete;
  Win32Shell& operator=(const Win32Shell&) = delete;

  // Makes the page in the panel; `made` runs once on the UI thread, with the failure if there
  // was one. The loop must run for it to come.
  void make_page(const PageHostFactory& factory,
                 std::function<void(std::optional<PageHostFailure>)> made);

  // Runs the UI loop until quit(); builds the tray once the loop runs.
  void run();
  // Runs the loop until `done` holds (checked after each message); false when the loop was
  // asked to quit first.
  bool run_until(const std::function<bool()>& done);
  // Ends the UI loop (from any thread).
  void quit();

  HWND panel_handle() const;
  Tray* tray() const { return tray_.get(); }
  RequestNotices& notices() const { return *notices_; }

  void emit(std::string_view event, std::string payload) override;
  void show_panel() override;
  void hide_panel() override;
  void minimise_panel() override;
  bool panel_visible() override;
  std::optional<PanelGeometry> panel_geometry() override;
  void move_panel(std::int32_t x, std::int32_t y) override;
  void keep_panel_above(bool above) override;
  void choose_folder(std::string title,
                     std::function<void(std::optional<std::string>)> done) override;
  std::expected<void, std::string> open_url(std::string_view url) override;
  void restart() override;
  void notify_request(std::string id, std::string title, std::string body) override;
  void withdraw_notification(std::string id) override;

 private:
  void build_tray();
  void deliver(const std::string& event, const std::string& payload);

  Win32ShellOptions options_;
  std::unique_ptr<UiQueue> ui_;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
  std::unique_ptr<PanelWindow> panel_;
  std::unique_ptr<PageHost> page_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<RequestNotices> notices_;
  std::filesystem::path executable_;
  bool tray_tried_ = false;
  // Events sent before the page was made, in order.
  std::vector<std::pair<std::string, std::string>> early_events_;
  // The latest tray-relevant records, kept so a tray built after they arrived still shows them.
  std::optional<std::string> last_status_;
  std::optional<std::string> ready_version_;
};

}  // namespace kelo::win32
