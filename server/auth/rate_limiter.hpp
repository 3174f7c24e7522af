#pragma once
// Counts events per key (an address, an e-mail) in fixed windows; past the limit the caller
// is told how long to wait. Thread-safe; memory stays bounded by sweeping ended windows.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace norvane::server::auth {

struct Limit {
  int count = 0;  // events per window; 0 or less: unlimited
  std::chrono::seconds window{3600};
};

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RateLimiter(Limit limit) : limit_(limit) {}

  // Seconds until key may act again, or nullopt when it may act now.
  std::optional<long long> wait_for(const std::string& key, Clock::time_point now = Clock::now());
  void record(const std::string& key, Clock::time_point now = Clock::now());
  // wait_for, then record when allowed.
  std::optional<long long> take(const std::string& key, Clock::time_point now = Clock::now());

 private:
  struct Window {
    Clock::time_point start;
    int count = 0;
  };
  Window& window_of(const std::string& key, Clock::time_point now);
  std::optional<long long> wait_locked(const std::string& key, Clock::time_point now);

  Limit limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace norvane::server::auth
