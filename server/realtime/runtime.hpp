#pragma once
// What every realtime socket of this process shares: the hub, the change feed, the link to
// the other processes and a ticker that expires idle sockets, tokens and vanished processes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "auth/caller.hpp"
#include "db/pool.hpp"
#include "realtime/access.hpp"
#include "realtime/bus.hpp"
#include "realtime/change_feed.hpp"
#include "realtime/hub.hpp"

namespace norvane::server::realtime {

class Session;

constexpr std::size_t kMaxFrameBytes = 1 << 20;
// Channel checks that may wait on the database at once; more joins queue behind them.
constexpr std::size_t kAccessWorkers = 8;

class Runtime {
  // The change feed's own connections: its workers' and the listener's, which the callers
  // of the shared pool can never take.
  db::Pool changes_pool_;

 public:
  Runtime(db::Pool& pool, auth::ApiKeys keys, std::chrono::seconds idle_timeout,
          std::chrono::seconds recheck_every, ChangeFeedLimits feed_limits);
  ~Runtime();

  db::Pool& pool;
  const auth::ApiKeys keys;
  const std::chrono::seconds idle_timeout;
  // How often a joined private channel's rights are checked again (members leave projects).
  const std::chrono::seconds recheck_every;
  Hub hub;
  ChangeFeed feed;
  AccessWorkers access_workers{kAccessWorkers};

  void add_session(const std::shared_ptr<Session>& session);
  // Checks the joined private channels of one user's sockets again (their rights changed).
  void recheck_user(const std::string& user_id);
  long long next_binding_id() { return ++binding_ids_; }
  std::string next_socket_id() { return std::to_string(++socket_ids_); }

 private:
  void tick_loop();
  std::vector<std::shared_ptr<Session>> live_sessions();

  // Before the bus, whose listener reaches the sessions through recheck_user.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<std::weak_ptr<Session>> sessions_;
  Bus bus_;  // after the hub and feed it feeds, so it stops first
  std::atomic<long long> binding_ids_{0};
  std::atomic<long long> socket_ids_{0};
  std::thread ticker_;
};

}  // namespace norvane::server::realtime
