// The waiting update: the version of a release that is installed and waits for a restart.
// Empty at start; the update task records it once, the commands and the tray read it.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace kelo::update {

class WaitingUpdate {
 public:
  std::optional<std::string> version() const {
    std::lock_guard lock(mutex_);
    return version_;
  }

  // Records `version` unless one is recorded already (it never changes back or again within
  // a run); true when it was recorded.
  bool record(std::string version) {
    std::lock_guard lock(mutex_);
    if (version_) return false;
    version_ = std::move(version);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> version_;
};

}  // namespace kelo::update
