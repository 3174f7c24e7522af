/*
 * Answers whether a caller's session row still exists, from a short-lived map guarded by a mutex
 * or else from the database. The lock is released during the query, so a slow one does not hold up
 * other callers; two may then ask about the same session, and the later answer is kept.
 */
#include "auth/live_sessions.hpp"

namespace norvane::server::auth {

static constexpr std::size_t kSweepAt = 50'000;
static constexpr std::chrono::seconds kCachedFor{3};

bool LiveSessions::alive(const Caller& caller) {
  const std::string session = caller.session_id();
  if (!caller.authenticated() || session.empty()) return true;
  const auto now = Clock::now();
  {
    std::lock_guard lock(mutex_);
    const auto found = answers_.find(session);
    if (found != answers_.end() && now - found->second.at < cached_for_) return found->second.alive;
  }
  bool alive = false;
  pool_.with_connection([&](PGconn* c) {
    // The case yields null for a session id that is not a UUID, so it finds no row instead of
    // raising a cast error.
    alive = db::exec(c,
                     "select exists (select 1 from auth.sessions where user_id::text = $2 and id = "
                     "case when $1 ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' "
                     "then $1::uuid end)",
                     {session, caller.user_id})
                .text(0, 0) == "t";
  });
  std::lock_guard lock(mutex_);
  if (answers_.size() >= kSweepAt)
    std::erase_if(answers_, [&](const auto& entry) { return now - entry.second.at >= cached_for_; });
  answers_[session] = {alive, now};
  return alive;
}

LiveSessions& live_sessions(db::Pool& pool) {
  static LiveSessions sessions(pool, kCachedFor);
  return sessions;
}

CallerResult with_live_session(CallerResult resolved, db::Pool& pool) {
  if (resolved.caller && !live_sessions(pool).alive(*resolved.caller))
    return {std::nullopt, 401, "session_not_found", "invalid JWT: the session has ended; sign in again"};
  return resolved;
}

}  // namespace norvane::server::auth
