// A shell for benchmarks that measure what reaches the page: the window is not there, so every
// window request is a no-op and the folder chooser is always cancelled. Each benchmark says what
// it does with the events.
#pragma once

#include "shell/shell.hpp"

namespace kelo {

class WindowlessShell : public Shell {
 public:
  void show_panel() override {}
  void hide_panel() override {}
  void minimise_panel() override {}
  bool panel_visible() override { return true; }
  std::optional<PanelGeometry> panel_geometry() override { return std::nullopt; }
  void move_panel(std::int32_t, std::int32_t) override {}
  void keep_panel_above(bool) override {}
  void choose_folder(std::string, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  std::expected<void, std::string> open_url(std::string_view) override { return {}; }
  void restart() override {}
  void notify_request(std::string, std::string, std::string) override {}
  void withdraw_notification(std::string) override {}
};

}  // namespace kelo
