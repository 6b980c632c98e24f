// Desktop notifications for requests waiting in the panel, through the freedesktop notification
// service on the session bus. A request's notification is sent only when, a moment after it
// arrived, the panel is not in front of the person (hidden, minimised, behind other windows or on
// another workspace); its one action is the default one, which brings the panel forward. Nothing
// is sent, and nothing fails, where the bus has no notification service. UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

namespace kelo::gtk {

class RequestNotices {
 public:
  // `in_front` tells whether the panel is before the person; `open` brings it forward, with the
  // activation token the service handed over for the click (empty when it gave none), which
  // lets the desktop raise the panel despite its focus-stealing prevention.
  RequestNotices(std::function<bool()> in_front, std::function<void(const std::string&)> open,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(1500));
  ~RequestNotices();
  RequestNotices(const RequestNotices&) = delete;
  RequestNotices& operator=(const RequestNotices&) = delete;

  void notify(const std::string& id, std::string title, std::string body);
  void withdraw(const std::string& id);

 private:
  struct Notice {
    std::string title;
    std::string body;
    unsigned timer = 0;           // the moment's wait, while it lasts
    bool sending = false;         // asked of the service, no answer yet
    std::uint32_t server_id = 0;  // the service's number for it once shown
  };

  void moment_passed(const std::string& id);
  void send(const std::string& id);
  void sent(const std::string& id, std::optional<std::uint32_t> server_id);
  void close(std::uint32_t server_id);
  void on_signal(const char* name, void* parameters);

  std::function<bool()> in_front_;
  std::function<void(const std::string&)> open_;
  std::map<std::uint32_t, std::string> tokens_;  // by the service's number, until used
  std::chrono::milliseconds delay_;
  std::map<std::string, Notice> notices_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancel_ = nullptr;
  unsigned subscription_ = 0;
  std::optional<bool> markup_;  // whether the service reads markup in bodies
  std::shared_ptr<bool> alive_;
};

}  // namespace kelo::gtk
