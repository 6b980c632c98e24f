// The panel: one fixed 400 × 740 window titled "Kelo", centred when created, listed in the task
// bar. Closing it only hides it (the owner is told, to send kelo-dismissed); bringing it forward
// or its taking the focus tells the owner too (to send kelo://raised). UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/shell.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

namespace kelo::gtk {

inline constexpr int panel_width = 400;
inline constexpr int panel_height = 740;

class PanelWindow {
 public:
  // `content` is the web view; `closed` runs when the person closes the window, `raised` after
  // every show and whenever the window takes the keyboard focus. Neither may block.
  PanelWindow(GtkWidget* content, GdkPixbuf* icon, std::function<void()> closed,
              std::function<void()> raised);
  ~PanelWindow();
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  GtkWidget* widget() const { return window_; }

  void show();  // show, restore if minimised, focus
  // The same, for an activation the desktop allowed with `token` (a startup notification id).
  void show_activated(const std::string& token);
  void hide();
  void minimise();
  bool visible() const;
  // Shown, not minimised, and the window the person is working in.
  bool in_front() const;
  std::optional<PanelGeometry> geometry() const;
  void move(std::int32_t x, std::int32_t y);  // physical pixels, outer position
  void keep_above(bool above);
  void start_drag();

 private:
  static int on_delete(GtkWidget*, void* event, void* self);
  static int on_window_state(GtkWidget*, void* event, void* self);
  static int on_focus_in(GtkWidget*, void* event, void* self);

  GtkWidget* window_ = nullptr;
  std::function<void()> closed_;
  std::function<void()> raised_;
  bool iconified_ = false;
  // Where the window was when hidden: without a window manager a shown-again window forgets it.
  std::optional<std::pair<int, int>> hidden_at_;
};

}  // namespace kelo::gtk
