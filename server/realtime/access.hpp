#pragma once
// Who may join and send on a channel. Public channels are open to signed-in users (and the
// service role); private ones ask the database's realtime_can_join / realtime_can_send as the
// caller. A message that names a sender other than the caller is refused everywhere.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "auth/caller.hpp"
#include "db/pool.hpp"

namespace norvane::server::realtime {

struct ChannelAccess {
  bool join = false;
  bool send = false;
};

// Threads that run the channel checks: a check waits on the database, and the few I/O threads
// that serve every socket must never wait on it. Jobs still queued at destruction are dropped.
class AccessWorkers {
 public:
  explicit AccessWorkers(std::size_t threads);
  ~AccessWorkers();
  AccessWorkers(const AccessWorkers&) = delete;
  AccessWorkers& operator=(const AccessWorkers&) = delete;
  void submit(std::function<void()> job);

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// topic is the client's name for the channel, without the "realtime:" prefix.
ChannelAccess channel_access(db::Pool& pool, const auth::Caller& caller, const std::string& topic,
                             bool is_private);

// False when the payload names a sender ("userId", "user_id", "senderId", "sender_id") at any
// depth whose value is anything but the caller's id as text.
bool sender_matches(const nlohmann::json& payload, const auth::Caller& caller);

std::string refused_read_reason(const std::string& topic);
std::string refused_write_reason(const std::string& topic);

// The realtime name of a channel topic ("realtime:" + topic) and back.
std::string realtime_topic(const std::string& topic);
std::string client_topic(const std::string& realtime_topic);

}  // namespace norvane::server::realtime
