#include "auth/rate_limiter.hpp"

namespace norvane::server::auth {

// Past this many keys, ended windows are swept before a new key is added.
static constexpr std::size_t kSweepAt = 50'000;

RateLimiter::Window& RateLimiter::window_of(const std::string& key, Clock::time_point now) {
  auto found = windows_.find(key);
  if (found == windows_.end()) {
    if (windows_.size() >= kSweepAt)
      std::erase_if(windows_,
                    [&](const auto& entry) { return now - entry.second.start >= limit_.window; });
    found = windows_.emplace(key, Window{now, 0}).first;
  } else if (now - found->second.start >= limit_.window) {
    found->second = Window{now, 0};
  }
  return found->second;
}

std::optional<long long> RateLimiter::wait_locked(const std::string& key, Clock::time_point now) {
  if (limit_.count <= 0) return std::nullopt;
  const Window& window = window_of(key, now);
  if (window.count < limit_.count) return std::nullopt;
  const auto left = std::chrono::ceil<std::chrono::seconds>(window.start + limit_.window - now);
  return std::max<long long>(1, left.count());
}

std::optional<long long> RateLimiter::wait_for(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  return wait_locked(key, now);
}

void RateLimiter::record(const std::string& key, Clock::time_point now) {
  if (limit_.count <= 0) return;
  std::lock_guard lock(mutex_);
  ++window_of(key, now).count;
}

std::optional<long long> RateLimiter::take(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto wait = wait_locked(key, now);
  if (!wait && limit_.count > 0) ++window_of(key, now).count;
  return wait;
}

}  // namespace norvane::server::auth
