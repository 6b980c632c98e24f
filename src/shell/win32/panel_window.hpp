// The panel: one window titled "Kelo" whose client area is 400 × 740 logical pixels at its
// monitor's scale (it follows a move to a monitor of another scale), with the system's frame,
// minimisable, not resizable or maximisable, listed in the taskbar, placed at the corner of the
// work area beside the tray. Closing it only hides it (the owner is told, to send
// kelo-dismissed). UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "shell/shell.hpp"

namespace kelo::win32 {

inline constexpr int panel_width = 400;
inline constexpr int panel_height = 740;

struct PanelEvents {
  // The person closed the window (it is hidden next).
  std::function<void()> closed;
  // The panel was shown or came forward: shown, or taking the focus while it did not have it.
  std::function<void()> raised;
  // The client area's new bounds, for the page (after every size or scale change).
  std::function<void(RECT)> resized;
  // The keyboard focus reached the panel itself: it belongs to the page.
  std::function<void()> focus_page;
  // The panel was shown or hidden (the page stops drawing while hidden).
  std::function<void(bool)> visibility;
};

class PanelWindow {
 public:
  // Made hidden; `icon` (which stays the caller's) may be nullptr.
  PanelWindow(PanelEvents events, HICON big_icon, HICON small_icon);
  ~PanelWindow();
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  HWND handle() const { return window_; }

  void show();  // show, restore if minimised, bring forward and focus
  void hide();
  void minimise();
  bool visible() const;
  // Shown, not minimised, and the window the person is working in.
  bool in_front() const;
  std::optional<PanelGeometry> geometry() const;
  void move(std::int32_t x, std::int32_t y);  // physical pixels, outer position
  void keep_above(bool above);
  // Follows the pointer until the button is released (the page's drag region was pressed).
  void start_drag();
  // The page took the focus (a click into the view).
  void page_focused();

  // The outer size for the client area of 400 × 740 logical pixels at `dpi`.
  static SIZE outer_size(UINT dpi);

 private:
  static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void place_beside_tray();
  void became_active();

  PanelEvents events_;
  HWND window_ = nullptr;
  bool active_ = false;   // it has the focus
  bool showing_ = false;  // inside show(): its activation is part of the show
  bool minimised_ = false;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;  // its monitor's, as last told
};

}  // namespace kelo::win32
