#include "shell/gtk/panel_window.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cmath>

#include "kelo/settings.hpp"

namespace kelo::gtk {

namespace {

// An X11 window manager weighs this time when deciding whether a window may take focus, so the
// server's own clock is used. Before the window is realised, or on another backend,
// GDK_CURRENT_TIME stands in.
guint32 now_on_display(GtkWidget* window) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    return gdk_x11_get_server_time(gdk_window);
  }
#endif
  (void)window;
  return GDK_CURRENT_TIME;
}

}  // namespace

PanelWindow::PanelWindow(GtkWidget* content, GdkPixbuf* icon, std::function<void()> closed,
                         std::function<void()> raised)
    : closed_(std::move(closed)), raised_(std::move(raised)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window_);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_widget_set_name(window_, "main");
  gtk_window_set_role(window, "main");
  gtk_window_set_title(window, std::string(settings::product_name).c_str());
  if (icon != nullptr) gtk_window_set_icon(window, icon);
  gtk_widget_set_size_request(content, panel_width, panel_height);
  gtk_container_add(GTK_CONTAINER(window_), content);
  // Not resizable: the window takes exactly the content's size, and cannot be maximised.
  gtk_window_set_resizable(window, FALSE);
  GdkGeometry fixed{};
  fixed.min_width = fixed.max_width = panel_width;
  fixed.min_height = fixed.max_height = panel_height;
  gtk_window_set_geometry_hints(window, nullptr, &fixed,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
}

PanelWindow::~PanelWindow() {
  // Disconnected before the destroy, so no signal sent during it can reach an object that is being
  // torn down.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

int PanelWindow::on_delete(GtkWidget*, void*, void* self_pointer) {
  auto& self = *static_cast<PanelWindow*>(self_pointer);
  // The close is cancelled: the page stays alive, hidden, and the program runs on in the tray.
  if (self.closed_) self.closed_();
  // Runs after the callback, which therefore still finds the window visible.
  self.hide();
  // TRUE stops GTK's default handling, which would destroy the window.
  return TRUE;
}

int PanelWindow::on_window_state(GtkWidget*, void* event_pointer, void* self_pointer) {
  auto& self = *static_cast<PanelWindow*>(self_pointer);
  const auto* event = static_cast<GdkEventWindowState*>(event_pointer);
  // The event carries the whole new state, so the flag is simply overwritten, both on minimising
  // and on restoring.
  self.iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

int PanelWindow::on_focus_in(GtkWidget*, void*, void* self_pointer) {
  auto& self = *static_cast<PanelWindow*>(self_pointer);
  // Back from another window, the page must not take a press meant for that one.
  if (self.raised_) self.raised_();
  return FALSE;
}

void PanelWindow::show() {
  GtkWindow* window = GTK_WINDOW(window_);
  if (!gtk_widget_get_visible(window_) && hidden_at_) {
    gtk_window_move(window, hidden_at_->first, hidden_at_->second);
  }
  hidden_at_.reset();
  gtk_widget_show_all(window_);
  gtk_window_deiconify(window);
  gtk_window_present_with_time(window, now_on_display(window_));
  // Forward again, maybe under a press meant for what was there: the page holds its answers back.
  if (raised_) raised_();
}

void PanelWindow::show_activated(const std::string& token) {
  // Set before show(), because GTK wants the startup id on the window before it is presented.
  if (!token.empty()) gtk_window_set_startup_id(GTK_WINDOW(window_), token.c_str());
  show();
}

void PanelWindow::hide() {
  // A second call must not replace the position saved by the first, or set by move() since.
  if (!gtk_widget_get_visible(window_)) return;
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  hidden_at_ = std::pair{x, y};
  gtk_widget_hide(window_);
}

void PanelWindow::minimise() {
  gtk_window_iconify(GTK_WINDOW(window_));
}

bool PanelWindow::visible() const {
  return gtk_widget_get_visible(window_);
}

bool PanelWindow::in_front() const {
  // A minimised window still counts as visible to GTK, hence the separate flag.
  return gtk_widget_get_visible(window_) && !iconified_ &&
         gtk_window_is_active(GTK_WINDOW(window_));
}

std::optional<PanelGeometry> PanelWindow::geometry() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (gdk_window == nullptr || !gtk_widget_get_visible(window_)) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  GdkRectangle frame{};
  // The frame includes the window manager's decorations, so it can be larger than the content.
  gdk_window_get_frame_extents(gdk_window, &frame);
  // GTK speaks in scaled (logical) pixels; the seam speaks in physical ones.
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  PanelGeometry geometry;
  geometry.scale = scale;
  geometry.work_x = work.x * scale;
  geometry.work_y = work.y * scale;
  // Clamped before the cast, since a negative width would become a huge unsigned number.
  geometry.work_width = static_cast<std::uint32_t>(std::max(0, work.width) * scale);
  geometry.work_height = static_cast<std::uint32_t>(std::max(0, work.height) * scale);
  // At scale 2, a frame at logical (100, 50) is reported as (200, 100).
  geometry.x = frame.x * scale;
  geometry.y = frame.y * scale;
  geometry.width = static_cast<std::uint32_t>(std::max(0, frame.width) * scale);
  geometry.height = static_cast<std::uint32_t>(std::max(0, frame.height) * scale);
  return geometry;
}

void PanelWindow::move(std::int32_t x, std::int32_t y) {
  int scale = 1;
  if (GdkWindow* gdk_window = gtk_widget_get_window(window_); gdk_window != nullptr) {
    // Before the window is realised there is no scale to ask for, and the coordinates are used as
    // they are.
    scale = std::max(1, gdk_window_get_scale_factor(gdk_window));
  }
  // The window's gravity is north-west, so this places the frame's top-left corner.
  gtk_window_move(GTK_WINDOW(window_), x / scale, y / scale);
  // While hidden, the new place must also replace the saved one, or the next show() would move the
  // window back.
  if (!gtk_widget_get_visible(window_)) hidden_at_ = std::pair{x / scale, y / scale};
}

void PanelWindow::keep_above(bool above) {
  gtk_window_set_keep_above(GTK_WINDOW(window_), above);
}

void PanelWindow::start_drag() {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (gdk_window == nullptr) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Button 1 is the primary one, and x and y are relative to the root window, as this call
  // expects.
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, now_on_display(window_));
}

}  // namespace kelo::gtk
