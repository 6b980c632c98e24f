#include "app/links_memory.hpp"

namespace kelo {

std::string RecentLinkMemory::key(std::string_view url, const std::optional<std::string>& nonce) {
  std::string out(url);
  out.push_back('\0');
  out += nonce.value_or("");
  return out;
}

bool RecentLinkMemory::holds_locked(const std::string& key, std::chrono::milliseconds now) const {
  return last_key_ == key && (now < last_time_ || now - last_time_ < window);
}

bool RecentLinkMemory::admit(const std::string& key) {
  const auto now = clock_->now();
  const std::lock_guard lock(mutex_);
  if (holds_locked(key, now)) return false;
  last_key_ = key;
  last_time_ = now;
  return true;
}

bool RecentLinkMemory::holds(const std::string& key) {
  const auto now = clock_->now();
  const std::lock_guard lock(mutex_);
  return holds_locked(key, now);
}

}  // namespace kelo
