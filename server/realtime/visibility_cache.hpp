#pragma once
// What the change feed has decided about who may see rows, for tables whose rows' visibility
// depends only on a few columns (their scope: a chat message's channel) and the caller's
// rights. A decision is kept for a short while and forgotten at once when the caller's rights
// change (the database names the user), so a message to a channel of 150 readers costs one
// look-up each instead of 150 read-backs.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace norvane::server::realtime {

class VisibilityCache {
 public:
  using Clock = std::chrono::steady_clock;
  explicit VisibilityCache(Clock::duration lifetime) : lifetime_(lifetime) {}

  // scope: the table and its scope columns' values, as the feed spells them.
  std::optional<bool> find(const std::string& user_id, const std::string& caller,
                           const std::string& scope, Clock::time_point now);
  // Taken before the database is asked: a decision asked for before some rights changed is
  // not kept, since it may predate the change.
  std::uint64_t epoch();
  void remember(const std::string& user_id, const std::string& caller, const std::string& scope,
                bool may_read, Clock::time_point now, std::uint64_t asked_in_epoch);
  void forget_user(const std::string& user_id);

 private:
  struct Decision {
    bool may_read;
    Clock::time_point until;
  };
  using Decisions = std::unordered_map<std::string, Decision>;  // caller + scope
  void sweep(Clock::time_point now);                            // under mutex_

  const Clock::duration lifetime_;
  std::mutex mutex_;
  std::unordered_map<std::string, Decisions> by_user_;
  Clock::time_point swept_at_{};
  std::uint64_t epoch_ = 0;
};

}  // namespace norvane::server::realtime
