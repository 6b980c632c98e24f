#include "common/recording_shell.hpp"

namespace kelo::test {

void RecordingShell::emit(std::string_view event, std::string payload) {
  {
    std::lock_guard lock(mutex_);
    auto parsed = Json::parse(payload, nullptr, false);
    events_.push_back({std::string(event), std::move(parsed), std::move(payload)});
  }
  changed_.notify_all();
}

void RecordingShell::record(std::string operation) {
  {
    std::lock_guard lock(mutex_);
    operations_.push_back(std::move(operation));
  }
  changed_.notify_all();
}

void RecordingShell::show_panel() {
  {
    std::lock_guard lock(mutex_);
    visible_ = true;
  }
  record("show");
}

void RecordingShell::hide_panel() {
  {
    std::lock_guard lock(mutex_);
    visible_ = false;
  }
  record("hide");
}

bool RecordingShell::panel_visible() {
  std::lock_guard lock(mutex_);
  return visible_;
}

std::optional<PanelGeometry> RecordingShell::panel_geometry() {
  std::lock_guard lock(mutex_);
  return geometry_;
}

void RecordingShell::move_panel(std::int32_t x, std::int32_t y) {
  {
    std::lock_guard lock(mutex_);
    if (geometry_) {
      geometry_->x = x;
      geometry_->y = y;
    }
  }
  record("move " + std::to_string(x) + " " + std::to_string(y));
}

void RecordingShell::keep_panel_above(bool above) {
  record(above ? "above on" : "above off");
}

void RecordingShell::set_geometry(std::optional<PanelGeometry> geometry) {
  std::lock_guard lock(mutex_);
  geometry_ = geometry;
}

std::optional<PanelGeometry> RecordingShell::geometry() const {
  std::lock_guard lock(mutex_);
  return geometry_;
}

void RecordingShell::choose_folder(std::string /*title*/,
                                   std::function<void(std::optional<std::string>)> done) {
  std::optional<std::string> folder;
  {
    std::lock_guard lock(mutex_);
    operations_.push_back("choose_folder");
    folder = next_folder_;
  }
  changed_.notify_all();
  done(folder);
}

std::expected<void, std::string> RecordingShell::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(url);
  if (open_error_) return std::unexpected(*open_error_);
  return {};
}

void RecordingShell::answer_folder_with(std::optional<std::string> folder) {
  std::lock_guard lock(mutex_);
  next_folder_ = std::move(folder);
}

void RecordingShell::fail_open_with(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  open_error_ = std::move(error);
}

std::vector<RecordedEvent> RecordingShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<RecordedEvent> RecordingShell::events_named(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedEvent> named;
  for (const auto& event : events_) {
    if (event.name == name) named.push_back(event);
  }
  return named;
}

std::vector<std::string> RecordingShell::panel_operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

std::vector<std::string> RecordingShell::opened_urls() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

bool RecordingShell::wait_for_events(std::string_view name, std::size_t count,
                                     std::chrono::milliseconds timeout) const {
  return wait_until(
      [&](const std::vector<RecordedEvent>& events) {
        std::size_t seen = 0;
        for (const auto& event : events) seen += event.name == name;
        return seen >= count;
      },
      timeout);
}

bool RecordingShell::wait_until(
    const std::function<bool(const std::vector<RecordedEvent>&)>& predicate,
    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return predicate(events_); });
}

}  // namespace kelo::test
