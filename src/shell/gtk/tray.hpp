// The tray icon and its menu: the state word (disabled), a separator, "Open Kelo", "Pause" or
// "Resume" while this computer is connected, "Quit", and after an update is ready "Restart to
// update to …" with the update image. Without a tray host
// the program logs and runs on; the panel stays reachable through links and second launches.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace kelo::gtk {

struct TrayActions {
  std::function<void()> open;
  // Runs a machine command by name ("pause" or "reconnect").
  std::function<void(const std::string&)> machine;
  std::function<void()> quit;
  std::function<void()> update;
};

class Tray {
 public:
  // Builds the icon and menu; `icon_folder` receives the two images for the tray host to read.
  // The error is the text for "[kelo] no menu bar item: …".
  static std::expected<std::unique_ptr<Tray>, std::string> build(
      const std::filesystem::path& icon_folder, TrayActions actions);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // The state word from a kelo://status payload.
  void status_changed(std::string_view status_payload);
  // Offers the restart for `version` and switches to the update image.
  void update_ready(const std::string& version);

  std::string state_text() const;

 private:
  explicit Tray(TrayActions actions);

  TrayActions actions_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* state_item_ = nullptr;
  GtkWidget* machine_item_ = nullptr;
  // The command the pause or resume choice runs.
  std::string machine_command_;
  std::function<void()> run_machine_command_;
  GtkWidget* update_item_ = nullptr;
};

}  // namespace kelo::gtk
