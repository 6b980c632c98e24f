// The seam between the core and the desktop shell. The core owns it; the GTK shell implements it
// for the real program, and tests use a recording fake.
//
// Every member may be called from any thread. The shell delivers events to the page on its own
// thread, in the order they were emitted.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace kelo {

// Where the panel is, in physical pixels, with the work area and scale of its monitor.
struct PanelGeometry {
  std::int32_t work_x = 0, work_y = 0;
  std::uint32_t work_width = 0, work_height = 0;
  double scale = 1.0;
  std::int32_t x = 0, y = 0;            // outer position
  std::uint32_t width = 0, height = 0;  // outer size
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends an event to the page; `payload` is the JSON text of the whole record.
  virtual void emit(std::string_view event, std::string payload) = 0;

  // The panel: show (show, restore if minimised, focus), hide, minimise.
  virtual void show_panel() = 0;
  virtual void hide_panel() = 0;
  virtual void minimise_panel() = 0;
  virtual bool panel_visible() = 0;

  // Window placement: the panel's geometry (nothing when the desktop cannot tell), a move of its
  // outer position, and keeping it above other windows or not.
  virtual std::optional<PanelGeometry> panel_geometry() = 0;
  virtual void move_panel(std::int32_t x, std::int32_t y) = 0;
  virtual void keep_panel_above(bool above) = 0;

  // Asks the person for a folder with a chooser titled `title`; `done` gets the chosen path, or
  // nothing when they cancelled.
  virtual void choose_folder(std::string title,
                             std::function<void(std::optional<std::string>)> done) = 0;

  // Opens `url` with the desktop's default handler; the error is the system's text.
  virtual std::expected<void, std::string> open_url(std::string_view url) = 0;

  // Starts the program anew and ends this process.
  virtual void restart() = 0;

  // A desktop notification for the request `id` waiting in the panel: sent only when the panel
  // is not in front of the person a moment from now; choosing it brings the panel forward. It
  // offers no answer of its own. Nothing happens on a desktop without a notification service.
  virtual void notify_request(std::string id, std::string title, std::string body) = 0;
  // Withdraws the notification for `id` (or its sending, if not sent yet); nothing for an id
  // that has none.
  virtual void withdraw_notification(std::string id) = 0;
};

// Emits a record: typed records in declared order, generic values in byte order of their names.
inline void emit(Shell& shell, std::string_view event, const OrderedJson& payload) {
  shell.emit(event, compact(payload));
}
inline void emit(Shell& shell, std::string_view event, const Json& payload) {
  shell.emit(event, compact(payload));
}

}  // namespace kelo
