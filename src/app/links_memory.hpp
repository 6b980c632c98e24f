// The recent-link memory: the same connect link often arrives twice within moments (through the
// desktop's link handler and through a second launch); the second arrival is dropped.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelo {

class RecentLinkMemory {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // How long a handled link is remembered.
  static constexpr std::chrono::seconds window{3};

  explicit RecentLinkMemory(Clock clock = [] { return std::chrono::steady_clock::now(); })
      : clock_(std::move(clock)) {}

  // The memory's key of a connect link: its url, a NUL, and its nonce (empty without one).
  static std::string key(std::string_view url, const std::optional<std::string>& nonce);

  // True when a link with `key` should be handled now, and remembers it as the last one handled.
  // False when the last link handled had the same key and was handled less than three seconds
  // ago, or when the time since cannot be told (the clock went back).
  bool admit(const std::string& key);

 private:
  Clock clock_;
  std::mutex mutex_;
  std::optional<std::string> last_key_;
  std::chrono::steady_clock::time_point last_time_;
};

}  // namespace kelo
