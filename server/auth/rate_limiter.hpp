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
  // Gives back one event taken for an attempt that turned out not to count.
  void forgive(const std::string& key, Clock::time_point now = Clock::now());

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

// Failures of one key beyond the first few each make the next attempt wait a little longer:
// 1 s, 2 s, 4 s … up to a ceiling, counted within the window; a success clears them.
class GrowingDelay {
 public:
  using Clock = std::chrono::steady_clock;
  GrowingDelay(int free_failures, std::chrono::seconds ceiling, std::chrono::seconds window)
      : free_failures_(free_failures), ceiling_(ceiling), window_(window) {}
  std::optional<long long> wait_for(const std::string& key, Clock::time_point now = Clock::now());
  void record_failure(const std::string& key, Clock::time_point now = Clock::now());
  void clear(const std::string& key);

 private:
  struct Failures {
    Clock::time_point first, last;
    int count = 0;
  };
  int free_failures_;
  std::chrono::seconds ceiling_, window_;
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> failures_;
};

}  // namespace norvane::server::auth
