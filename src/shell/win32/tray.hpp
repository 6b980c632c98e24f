// The tray icon and its menu: the state word (disabled), a separator, "Open Kelo", "Pause" or
// "Resume" while this computer is connected, "Quit", and after an update is ready "Restart to
// update to …" with the update image. A left click shows the panel, a right click (or the
// keyboard's menu key) opens the menu. The icon is added again whenever Explorer starts anew
// (its "TaskbarCreated" broadcast). The tray also carries the notification balloons of waiting
// requests. UI thread only.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::win32 {

struct TrayActions {
  std::function<void()> open;
  // Runs a machine command by name ("pause" or "reconnect").
  std::function<void(const std::string&)> machine;
  std::function<void()> quit;
  std::function<void()> update;
  // The person clicked the balloon that is showing.
  std::function<void()> balloon_chosen;
};

// How the tray reaches the taskbar: Shell_NotifyIconW, unless a test stands in for it.
using TrayNotify = std::function<bool(DWORD message, NOTIFYICONDATAW& data)>;
// Shows the menu at the pointer and answers the chosen item's id (0 for none): TrackPopupMenuEx,
// unless a test stands in for it.
using TrayMenuChooser = std::function<UINT(HWND owner, HMENU menu)>;

class Tray {
 public:
  // The menu items' ids, as the menu carries them.
  enum Item : UINT { state = 1, open, machine, quit, update };
  static constexpr UINT callback_message = WM_APP + 20;

  // Makes the icon. Its error is the text for "[kelo] no menu bar item: …": the tray stays, and
  // adds the icon again when Explorer starts.
  Tray(TrayActions actions, TrayNotify notify = {}, TrayMenuChooser choose = {});
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Whether the taskbar took the icon, and the system's reason when it did not.
  std::optional<std::string> failure() const { return failure_; }

  // The window that receives the icon's callback message.
  HWND window() const { return window_; }

  // The state word from a kelo://status payload.
  void status_changed(std::string_view status_payload);
  // Offers the restart for `version` and switches to the update image.
  void update_ready(const std::string& version);

  // Shows a balloon with `title` and `body` (replacing any that shows), or takes it away.
  void show_balloon(const std::wstring& title, const std::wstring& body);
  void hide_balloon();

  // The menu as it would open now; the caller destroys it.
  HMENU make_menu() const;

 private:
  static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void add();
  void set_icon_image();
  void open_menu();
  void choose(UINT item);
  bool send(DWORD message, NOTIFYICONDATAW& data);
  NOTIFYICONDATAW base() const;

  TrayActions actions_;
  TrayNotify notify_;
  TrayMenuChooser choose_;
  HWND window_ = nullptr;
  UINT taskbar_created_ = 0;
  HICON icon_ = nullptr;
  HICON update_icon_ = nullptr;
  std::optional<std::string> failure_;
  std::wstring state_word_;
  std::wstring machine_label_;
  std::string machine_command_;
  std::optional<std::wstring> update_label_;
};

}  // namespace kelo::win32
