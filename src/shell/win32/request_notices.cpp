#include "shell/win32/request_notices.hpp"

#include "platform/wide_text_windows.hpp"
#include "shell/win32/tray.hpp"

namespace kelo::win32 {

namespace {

// Thread timers carry no pointer of their own: each running one is found here by its id. The
// UI thread alone touches this.
std::map<UINT_PTR, RequestNotices*>& running_timers() {
  static std::map<UINT_PTR, RequestNotices*> timers;
  return timers;
}

}  // namespace

RequestNotices::RequestNotices(std::function<Tray*()> tray, std::function<bool()> in_front,
                               std::function<void()> open, std::chrono::milliseconds delay)
    : tray_(std::move(tray)),
      in_front_(std::move(in_front)),
      open_(std::move(open)),
      delay_(delay) {}

RequestNotices::~RequestNotices() {
  for (auto& [id, notice] : notices_) {
    if (notice.timer != 0) {
      ::KillTimer(nullptr, notice.timer);
      running_timers().erase(notice.timer);
    }
  }
  if (showing_) {
    if (Tray* tray = tray_()) tray->hide_balloon();
  }
}

void CALLBACK RequestNotices::on_timer(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  const auto found = running_timers().find(timer);
  if (found == running_timers().end()) return;
  RequestNotices* self = found->second;
  running_timers().erase(found);
  self->moment_passed(timer);
}

void RequestNotices::notify(const std::string& id, std::string title, std::string body) {
  if (notices_.contains(id)) return;  // already on its way, or shown
  Notice& notice = notices_[id];
  notice.title = std::move(title);
  notice.body = std::move(body);
  notice.timer = ::SetTimer(nullptr, 0, static_cast<UINT>(delay_.count()), on_timer);
  if (notice.timer != 0) running_timers()[notice.timer] = this;
}

void RequestNotices::moment_passed(UINT_PTR timer) {
  for (auto it = notices_.begin(); it != notices_.end(); ++it) {
    if (it->second.timer != timer) continue;
    it->second.timer = 0;
    Tray* tray = tray_();
    // The person has the panel before them: the request needs no other reminder.
    if (tray == nullptr || in_front_()) {
      notices_.erase(it);
      return;
    }
    tray->show_balloon(platform::widen(it->second.title), platform::widen(it->second.body));
    showing_ = it->first;
    return;
  }
}

void RequestNotices::withdraw(const std::string& id) {
  const auto found = notices_.find(id);
  if (found == notices_.end()) return;
  if (found->second.timer != 0) {
    ::KillTimer(nullptr, found->second.timer);
    running_timers().erase(found->second.timer);
  }
  notices_.erase(found);
  if (showing_ == id) {
    showing_.reset();
    if (Tray* tray = tray_()) tray->hide_balloon();
  }
}

void RequestNotices::chosen() {
  if (showing_ && open_) open_();
}

}  // namespace kelo::win32
