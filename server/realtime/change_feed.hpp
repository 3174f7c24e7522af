#pragma once
// Hands captured row changes to the channels subscribed to them. Who may see a change is
// decided once for all its subscribers, in one statement on the feed's own connections
// (realtime.change_readers: the row is read back as each of them, so row-level security
// decides). Changes wait per project and projects are served in turn by a few workers; a
// change the database cannot decide now (away, busy, timed out) is tried again, never dropped.
// A table that registered an owner column is read back only for the row's owner; one that
// registered scope columns has its decisions kept for a while (visibility_cache.hpp).
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "auth/caller.hpp"
#include "db/pool.hpp"
#include "realtime/change_queue.hpp"
#include "realtime/changes.hpp"
#include "realtime/visibility_cache.hpp"

namespace norvane::server::realtime {

class ChangeSubscriber {
 public:
  virtual ~ChangeSubscriber() = default;
  // Who the subscriber acts as now; nothing once its token has expired.
  virtual std::optional<auth::Caller> change_caller() const = 0;
  virtual const std::vector<ChangeBinding>& change_bindings() const = 0;
  // payload is {ids, data} as the client expects it.
  virtual void deliver_change(const nlohmann::json& payload) = 0;
};

struct ChangeFeedLimits {
  std::size_t workers = 2;                   // each on a connection of the feed's pool
  std::size_t max_queued_bytes = 64u << 20;  // then the listener waits
};

class ChangeFeed {
 public:
  // pool: the feed's own connections, at least limits.workers of them.
  ChangeFeed(db::Pool& pool, ChangeFeedLimits limits);
  ~ChangeFeed();

  void subscribe(const std::shared_ptr<ChangeSubscriber>& subscriber);
  void unsubscribe(const ChangeSubscriber* subscriber);
  // bytes: the change's size as it came in, held against max_queued_bytes. Waits while the
  // queue is full.
  void push(nlohmann::json change, std::size_t bytes);
  // Ends the workers and lets a waiting push return; the rest of the queue is let go.
  void stop();
  // The user's rights changed: what was decided for them is decided again.
  void forget_user(const std::string& user_id) { decided_.forget_user(user_id); }

 private:
  void run();
  void dispatch(const nlohmann::json& change);
  // Whether each of callers may see the change.
  std::vector<bool> readers(const nlohmann::json& change, const std::vector<auth::Caller>& callers);

  db::Pool& pool_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<ChangeSubscriber>> subscribers_;
  ChangeQueue queue_;
  VisibilityCache decided_;
  std::vector<std::thread> workers_;
};

}  // namespace norvane::server::realtime
