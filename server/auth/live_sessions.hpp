#pragma once
// Whether an access token's session still exists: a sign-out everywhere or a password change
// ends sessions, and their tokens must stop working before they expire. Answers are cached a
// few seconds, so a busy caller costs one query per interval.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "auth/caller.hpp"
#include "db/pool.hpp"

namespace norvane::server::auth {

class LiveSessions {
 public:
  using Clock = std::chrono::steady_clock;
  LiveSessions(db::Pool& pool, std::chrono::milliseconds cached_for) : pool_(pool), cached_for_(cached_for) {}
  // A caller whose token names an ended session is refused; tokens without one (the keys,
  // tokens the server did not issue at sign-in) are left to their signature.
  bool alive(const Caller& caller);

 private:
  struct Answer {
    bool alive;
    Clock::time_point at;
  };
  db::Pool& pool_;
  std::chrono::milliseconds cached_for_;
  std::mutex mutex_;
  std::unordered_map<std::string, Answer> answers_;
};

// The process's one cache, made on first use.
LiveSessions& live_sessions(db::Pool& pool);

// The caller as resolve_api_caller finds it, refused when its session has ended.
CallerResult with_live_session(CallerResult resolved, db::Pool& pool);

}  // namespace norvane::server::auth
