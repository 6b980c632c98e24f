// The recent-link memory: the same connect link often arrives twice within moments (through the
// desktop's link handler and through a second launch); the second arrival is dropped.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "support/clock.hpp"

namespace kelo {

class RecentLinkMemory {
 public:
  // How long a handled link is remembered.
  static constexpr std::chrono::seconds window{3};

  explicit RecentLinkMemory(std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>())
      : clock_(std::move(clock)) {}

  // The memory's key of a connect link: its url, a NUL, and its nonce (empty without one).
  static std::string key(std::string_view url, const std::optional<std::string>& nonce);

  // True when a link with `key` should be handled now, and remembers it as the last one handled.
  // False when the last link handled had the same key and was handled less than three seconds
  // ago, or when the time since cannot be told (the clock went back).
  bool admit(const std::string& key);

  // Whether `admit` would drop a link with `key` now; remembers nothing.
  bool holds(const std::string& key);

 private:
  bool holds_locked(const std::string& key, std::chrono::milliseconds now) const;

  std::shared_ptr<Clock> clock_;
  std::mutex mutex_;
  std::optional<std::string> last_key_;
  std::chrono::milliseconds last_time_{};
};

}  // namespace kelo
