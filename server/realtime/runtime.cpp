/*
 * Keeps the process-wide realtime state alive and drives its clock. Sessions register through
 * add_session and are held weakly, so the list does not keep a closed socket alive. A ticker
 * thread wakes about once a second, copies out the live sessions under mutex_, then ticks them
 * with the lock released. The bus calls recheck_user when someone's rights change, and that
 * follows the same copy-then-call pattern. Shutdown runs in a fixed order: ticker, feed,
 * publisher, then the members in reverse of their declaration.
 */
#include "realtime/runtime.hpp"

#include <random>

#include "realtime/session.hpp"

namespace norvane::server::realtime {
namespace {

constexpr auto kNodeTimeout = std::chrono::seconds(15);
// The loop wakes about once a second, so the real gap between expiry runs is this interval rounded
// up to a tick.
constexpr auto kAliveInterval = std::chrono::seconds(5);

std::string random_node_id() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) id.push_back(kDigits[device() % 16]);
  return id;
}

}  // namespace

// The feed's pool has one connection per worker plus one for the listener: 4 workers give at most
// 5.
Runtime::Runtime(db::Pool& pool_, auth::ApiKeys keys_, std::chrono::seconds idle_timeout_,
                 std::chrono::seconds recheck_every_, ChangeFeedLimits feed_limits)
    : changes_pool_(pool_.target(), {.max_connections = feed_limits.workers + 1,
                                     .acquire_timeout = pool_.limits().acquire_timeout,
                                     .statement_timeout = pool_.limits().statement_timeout}),
      pool(pool_),
      keys(std::move(keys_)),
      idle_timeout(idle_timeout_),
      recheck_every(recheck_every_),
      hub(random_node_id()),
      feed(changes_pool_, feed_limits),
      bus_(pool_, changes_pool_, hub, feed, [this](const std::string& user_id) { recheck_user(user_id); }) {
  hub.set_publisher([this](const nlohmann::json& note) { bus_.publish(note); });
  // Started last, because the thread uses the hub and the session list at once.
  ticker_ = std::thread([this] { tick_loop(); });
}

Runtime::~Runtime() {
  {
    // Set under the lock, so the ticker cannot miss it between testing stopping_ and going to
    // sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  feed.stop();  // a listener waiting for room in the feed's queue must let go before the bus stops
  // bus_ is destroyed before the hub and the access workers, so a late leave must not publish
  // through it.
  hub.set_publisher(nullptr);
}

void Runtime::add_session(const std::shared_ptr<Session>& session) {
  std::lock_guard lock(mutex_);
  std::erase_if(sessions_, [](const std::weak_ptr<Session>& weak) { return weak.expired(); });
  sessions_.push_back(session);
}

// The caller must hold mutex_.
std::vector<std::shared_ptr<Session>> Runtime::live_sessions() {
  std::vector<std::shared_ptr<Session>> sessions;
  for (const auto& weak : sessions_) {
    if (auto alive = weak.lock()) sessions.push_back(std::move(alive));
  }
  return sessions;
}

void Runtime::recheck_user(const std::string& user_id) {
  feed.forget_user(user_id);
  std::unique_lock lock(mutex_);
  auto sessions = live_sessions();
  lock.unlock();
  for (const auto& session : sessions) session->recheck_user(user_id);
}

void Runtime::tick_loop() {
  auto last_alive = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) {
    auto sessions = live_sessions();
    lock.unlock();
    const auto now = std::chrono::steady_clock::now();
    const long long epoch_now = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    for (const auto& session : sessions) session->tick(now, epoch_now);
    if (now - last_alive >= kAliveInterval) {
      hub.expire_nodes(now, kNodeTimeout);
      last_alive = now;
    }
    // Drops the references before relocking, so a session whose last owner is this list is
    // destroyed without mutex_ held.
    sessions.clear();
    lock.lock();
  }
}

}  // namespace norvane::server::realtime
