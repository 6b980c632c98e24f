// Notifications of requests waiting in the panel, as the tray's balloon. A request's balloon is
// shown only when, a moment after it arrived, the panel is not in front of the person; it offers
// no answer of its own, and clicking it brings the panel forward. Windows shows one balloon at a
// time, so a newer request's balloon takes the place of an older one. UI thread only.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kelo::win32 {

class Tray;

class RequestNotices {
 public:
  // `tray` is the one that shows balloons (nothing is shown while there is none); `in_front`
  // tells whether the panel is before the person; `open` brings it forward.
  RequestNotices(std::function<Tray*()> tray, std::function<bool()> in_front,
                 std::function<void()> open,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(1500));
  ~RequestNotices();
  RequestNotices(const RequestNotices&) = delete;
  RequestNotices& operator=(const RequestNotices&) = delete;

  void notify(const std::string& id, std::string title, std::string body);
  void withdraw(const std::string& id);
  // The balloon was clicked.
  void chosen();

  // The request whose balloon shows, if any; how many requests are waiting or shown.
  std::optional<std::string> showing() const { return showing_; }
  std::size_t held() const { return notices_.size(); }

 private:
  struct Notice {
    std::string title;
    std::string body;
    UINT_PTR timer = 0;  // the moment's wait, while it lasts
  };
  static void CALLBACK on_timer(HWND, UINT, UINT_PTR timer, DWORD);
  void moment_passed(UINT_PTR timer);

  std::function<Tray*()> tray_;
  std::function<bool()> in_front_;
  std::function<void()> open_;
  std::chrono::milliseconds delay_;
  std::map<std::string, Notice> notices_;
  std::optional<std::string> showing_;
};

}  // namespace kelo::win32
