#include "shell/win32/panel_window.hpp"

#include <shellapi.h>

#include "kelo/settings.hpp"
#include "platform/wide_text_windows.hpp"

namespace kelo::win32 {

namespace {

constexpr const wchar_t* class_name = L"KeloPanel";
// Fixed size, a title bar with the close and minimise buttons; no sizing border, no maximise.
constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD extended_style = WS_EX_APPWINDOW;
// Logical pixels between the panel and the work area's edges.
constexpr int margin = 12;

int scaled(int logical, UINT dpi) {
  return ::MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

// Which edge of the screen the taskbar is on; the bottom when the shell does not say.
UINT taskbar_edge() {
  APPBARDATA bar{};
  bar.cbSize = sizeof bar;
  if (::SHAppBarMessage(ABM_GETTASKBARPOS, &bar) == 0) return ABE_BOTTOM;
  return bar.uEdge;
}

}  // namespace

SIZE PanelWindow::outer_size(UINT dpi) {
  RECT frame{0, 0, scaled(panel_width, dpi), scaled(panel_height, dpi)};
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, extended_style, dpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

PanelWindow::PanelWindow(PanelEvents events, HICON big_icon, HICON small_icon)
    : events_(std::move(events)) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = on_message;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = class_name;
  ::RegisterClassExW(&window_class);  // fails harmlessly when already registered
  const std::wstring title = platform::widen(settings::product_name);
  window_ = ::CreateWindowExW(extended_style, class_name, title.c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              window_class.hInstance, this);
  if (window_ == nullptr) return;
  if (big_icon != nullptr) {
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
  }
  if (small_icon != nullptr) {
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
  }
  place_beside_tray();
}

PanelWindow::~PanelWindow() {
  if (window_ == nullptr) return;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  ::DestroyWindow(window_);
}

void PanelWindow::place_beside_tray() {
  // The primary monitor holds the taskbar and its tray.
  const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(monitor, &info)) return;
  // Placed on that monitor first, so the size is taken at its scale.
  ::SetWindowPos(window_, nullptr, info.rcWork.left, info.rcWork.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const UINT dpi = ::GetDpiForWindow(window_);
  dpi_ = dpi;
  const SIZE size = outer_size(dpi);
  const RECT& work = info.rcWork;
  const int gap = scaled(margin, dpi);
  // The tray ends the taskbar: at its right on a horizontal one, at its bottom on a vertical one.
  const UINT edge = taskbar_edge();
  const int x = edge == ABE_LEFT ? work.left + gap : work.right - size.cx - gap;
  const int y = edge == ABE_TOP ? work.top + gap : work.bottom - size.cy - gap;
  ::SetWindowPos(window_, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK PanelWindow::on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<PanelWindow*>(create->lpCreateParams)->window_ = window;
  }
  auto* self = reinterpret_cast<PanelWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, w, l);
  return self->handle(message, w, l);
}

LRESULT PanelWindow::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE:
      // The close is cancelled: the page stays alive, hidden, and the program runs on in the
      // tray.
      if (events_.closed) events_.closed();
      hide();
      return 0;
    case WM_SIZE:
      // Minimised, the page stops drawing as when hidden.
      if ((w == SIZE_MINIMIZED) != minimised_) {
        minimised_ = w == SIZE_MINIMIZED;
        if (events_.visibility) events_.visibility(!minimised_);
      }
      if (w != SIZE_MINIMIZED && events_.resized) {
        RECT client{};
        ::GetClientRect(window_, &client);
        events_.resized(client);
      }
      return 0;
    case WM_DPICHANGED: {
      // The suggested rectangle keeps the logical size at the new scale; the client area is
      // made exact from it.
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      dpi_ = HIWORD(w);
      const SIZE size = outer_size(dpi_);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        active_ = false;
      } else if (!showing_) {
        became_active();
      } else {
        active_ = true;
      }
      break;
    case WM_SETFOCUS:
      if (events_.focus_page) events_.focus_page();
      return 0;
    case WM_GETMINMAXINFO: {
      // The size cannot change, whatever asks.
      auto* limits = reinterpret_cast<MINMAXINFO*>(l);
      const SIZE size = outer_size(dpi_);
      limits->ptMinTrackSize = limits->ptMaxTrackSize = POINT{size.cx, size.cy};
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, w, l);
}

void PanelWindow::became_active() {
  if (active_) return;
  active_ = true;
  if (events_.raised) events_.raised();
}

void PanelWindow::page_focused() {
  became_active();
}

void PanelWindow::show() {
  showing_ = true;
  const bool was_visible = ::IsWindowVisible(window_) != FALSE;
  ::ShowWindow(window_, SW_SHOW);
  if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
  ::SetForegroundWindow(window_);
  ::SetFocus(window_);
  showing_ = false;
  if (!was_visible && events_.visibility) events_.visibility(true);
  if (::GetForegroundWindow() == window_) active_ = true;
  if (events_.raised) events_.raised();
}

void PanelWindow::hide() {
  if (!::IsWindowVisible(window_)) return;
  ::ShowWindow(window_, SW_HIDE);
  active_ = false;
  if (events_.visibility) events_.visibility(false);
}

void PanelWindow::minimise() {
  ::ShowWindow(window_, SW_MINIMIZE);
}

bool PanelWindow::visible() const {
  return ::IsWindowVisible(window_) != FALSE;
}

bool PanelWindow::in_front() const {
  return visible() && !::IsIconic(window_) && ::GetForegroundWindow() == window_;
}

std::optional<PanelGeometry> PanelWindow::geometry() const {
  if (!visible()) return std::nullopt;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) {
    return std::nullopt;
  }
  RECT frame{};
  if (!::GetWindowRect(window_, &frame)) return std::nullopt;
  PanelGeometry geometry;
  geometry.scale = static_cast<double>(::GetDpiForWindow(window_)) / USER_DEFAULT_SCREEN_DPI;
  geometry.work_x = info.rcWork.left;
  geometry.work_y = info.rcWork.top;
  geometry.work_width = static_cast<std::uint32_t>(info.rcWork.right - info.rcWork.left);
  geometry.work_height = static_cast<std::uint32_t>(info.rcWork.bottom - info.rcWork.top);
  geometry.x = frame.left;
  geometry.y = frame.top;
  geometry.width = static_cast<std::uint32_t>(frame.right - frame.left);
  geometry.height = static_cast<std::uint32_t>(frame.bottom - frame.top);
  return geometry;
}

void PanelWindow::move(std::int32_t x, std::int32_t y) {
  ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PanelWindow::keep_above(bool above) {
  ::SetWindowPos(window_, above ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PanelWindow::start_drag() {
  // The system's own move loop, as a press on the title bar starts it; it ends on release.
  ::ReleaseCapture();
  ::PostMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

}  // namespace kelo::win32
