/*
 * Keeps yes/no read decisions per user, under a caller-and-scope key, until their lifetime ends or
 * the user is forgotten. A caller takes epoch() before asking the database and hands it back to
 * remember(), which drops the answer if forget_user() ran in between. One mutex guards the map,
 * the epoch and the sweep time.
 */
#include "realtime/visibility_cache.hpp"

namespace norvane::server::realtime {

std::optional<bool> VisibilityCache::find(const std::string& user_id, const std::string& caller,
                                          const std::string& scope, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto user = by_user_.find(user_id);
  if (user == by_user_.end()) return std::nullopt;
  const auto found = user->second.find(caller + '\n' + scope);
  // The end is exclusive: kept at t for 10 s, a decision is gone at t + 10 s. Stale entries stay
  // in place until sweep() erases them.
  if (found == user->second.end() || found->second.until <= now) return std::nullopt;
  return found->second.may_read;
}

std::uint64_t VisibilityCache::epoch() {
  std::lock_guard lock(mutex_);
  return epoch_;
}

void VisibilityCache::remember(const std::string& user_id, const std::string& caller,
                               const std::string& scope, bool may_read, Clock::time_point now,
                               std::uint64_t asked_in_epoch) {
  std::lock_guard lock(mutex_);
  // The epoch is shared by all users, so forgetting one also discards answers in flight for
  // others; that costs a repeated question, not a wrong answer.
  if (asked_in_epoch != epoch_) return;
  sweep(now);
  by_user_[user_id][caller + '\n' + scope] = {may_read, now + lifetime_};
}

void VisibilityCache::forget_user(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  ++epoch_;
  by_user_.erase(user_id);
}

// Expired decisions go once a lifetime, so the cache holds about one lifetime's worth.
void VisibilityCache::sweep(Clock::time_point now) {
  if (now - swept_at_ < lifetime_) return;
  swept_at_ = now;
  for (auto user = by_user_.begin(); user != by_user_.end();) {
    std::erase_if(user->second, [&](const auto& entry) { return entry.second.until <= now; });
    // erase() returns the next iterator, which is why the loop header does not advance.
    user = user->second.empty() ? by_user_.erase(user) : std::next(user);
  }
}

}  // namespace norvane::server::realtime
