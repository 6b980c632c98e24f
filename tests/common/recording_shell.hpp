// A shell that records what the core asked of it, for tests to read and wait on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace kelo::test {

struct RecordedEvent {
  std::string name;
  Json payload;      // parsed, for reading members
  std::string text;  // exactly as emitted, for byte comparisons
};

class RecordingShell : public Shell {
 public:
  void emit(std::string_view event, std::string payload) override;
  // Panel operations are recorded as words: "show", "hide", "minimise", "move X Y",
  // "above on", "above off", "choose_folder", "restart", and the notifications below. Show and
  // hide also set visibility.
  void show_panel() override;
  void hide_panel() override;
  void minimise_panel() override { record("minimise"); }
  bool panel_visible() override;
  std::optional<PanelGeometry> panel_geometry() override;
  void move_panel(std::int32_t x, std::int32_t y) override;
  void keep_panel_above(bool above) override;
  void choose_folder(std::string title,
                     std::function<void(std::optional<std::string>)> done) override;
  std::expected<void, std::string> open_url(std::string_view url) override;
  void restart() override { record("restart"); }
  // Recorded as "notify ID|TITLE|BODY" and "withdraw ID".
  void notify_request(std::string id, std::string title, std::string body) override {
    record("notify " + id + "|" + title + "|" + body);
  }
  void withdraw_notification(std::string id) override { record("withdraw " + id); }

  // The geometry the desktop reports (nothing: it cannot tell). Moves update its position.
  void set_geometry(std::optional<PanelGeometry> geometry);
  std::optional<PanelGeometry> geometry() const;

  // What the folder chooser answers next (nothing: the person cancelled).
  void answer_folder_with(std::optional<std::string> folder);
  // What open_url answers (empty: success).
  void fail_open_with(std::optional<std::string> error);

  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> events_named(std::string_view name) const;
  std::vector<std::string> panel_operations() const;
  std::vector<std::string> opened_urls() const;

  // Waits until `count` events named `name` were emitted; false after `timeout`.
  bool wait_for_events(std::string_view name, std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until `predicate` holds on the recorded events.
  bool wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& predicate,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  void record(std::string operation);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
  std::vector<std::string> operations_;
  std::vector<std::string> opened_;
  std::optional<std::string> next_folder_;
  std::optional<std::string> open_error_;
  std::optional<PanelGeometry> geometry_;
  bool visible_ = true;
};

}  // namespace kelo::test
