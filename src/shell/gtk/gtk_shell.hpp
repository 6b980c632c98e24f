// The desktop shell of this program on Linux: the panel window with its web view and bridge, the
// tray, the folder chooser, links to the desktop, notifications of waiting requests, and restart.
// It implements the core's Shell seam; every member may be called from any thread and is carried
// out on the UI thread (the one that built the shell and runs its loop).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/shell.hpp"
#include "support/command_table.hpp"

namespace kelo::gtk {

struct GtkShellOptions {
  const CommandTable* commands = nullptr;
  PageAssets assets;
  // The per-user private folder (mode 0700) where the tray images are laid out.
  std::filesystem::path runtime_folder;
  // The tray's "Restart to update to …" choice.
  std::function<void()> update_chosen;
};

class GtkShell : public Shell {
 public:
  // Sets up the process for WebKit before GTK starts: call first thing in main. Clears the
  // inspector port unless this is a test build started for automation.
  static void prepare_environment();

  // Builds the panel and its page and shows it. The error is the system's reason; the caller
  // reports "error while building Kelo".
  static std::expected<std::unique_ptr<GtkShell>, std::string> build(GtkShellOptions options);
  ~GtkShell() override;

  // Runs the UI loop until quit(); builds the tray once the loop is running.
  void run();
  // Ends the UI loop (from any thread).
  void quit();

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
  struct Parts;
  explicit GtkShell(GtkShellOptions options);
  void build_tray();

  GtkShellOptions options_;
  std::unique_ptr<Parts> parts_;
  std::filesystem::path executable_;
  // The latest tray-relevant records, kept so a tray built after they arrived still shows them.
  std::optional<std::string> last_status_;
  std::optional<std::string> ready_version_;
};

}  // namespace kelo::gtk
