#include "auth/rate_limiter.hpp"

#include <algorithm>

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

void RateLimiter::forgive(const std::string& key, Clock::time_point now) {
  if (limit_.count <= 0) return;
  std::lock_guard lock(mutex_);
  auto& window = window_of(key, now);
  if (window.count > 0) --window.count;
}

std::optional<long long> GrowingDelay::wait_for(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = failures_.find(key);
  if (found == failures_.end() || now - found->second.first >= window_) return std::nullopt;
  const int over = found->second.count - free_failures_;
  if (over <= 0) return std::nullopt;
  const auto delay = std::min<std::chrono::seconds>(ceiling_, std::chrono::seconds(1LL << std::min(over - 1, 20)));
  const auto left = std::chrono::ceil<std::chrono::seconds>(found->second.last + delay - now);
  if (left.count() <= 0) return std::nullopt;
  return left.count();
}

void GrowingDelay::record_failure(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (failures_.size() >= kSweepAt)
    std::erase_if(failures_, [&](const auto& entry) { return now - entry.second.first >= window_; });
  auto& entry = failures_[key];
  if (entry.count == 0 || now - entry.first >= window_) entry = {now, now, 0};
  entry.last = now;
  ++entry.count;
}

void GrowingDelay::clear(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

}  // namespace norvane::server::auth
