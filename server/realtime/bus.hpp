#pragma once
// The link between server processes on one database: what the hub publishes goes out as
// NOTIFY on "norvane_realtime" (parked in realtime.messages when too large), and a dedicated
// LISTEN connection brings in the other processes' notes and the captured table changes.
// The listener reconnects after a failure and greets the others again so they resend their
// presence. A third channel names users whose project rights changed.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "db/pool.hpp"
#include "realtime/change_feed.hpp"
#include "realtime/hub.hpp"

namespace norvane::server::realtime {

constexpr std::size_t kMaxQueuedBusBytes = 16u << 20;

class Bus {
 public:
  // Notes go out through pool; the listener holds a connection of listen_pool (the change
  // feed's) for good. rights_changed runs on the listener's thread with the user's id.
  Bus(db::Pool& pool, db::Pool& listen_pool, Hub& hub, ChangeFeed& feed,
      std::function<void(const std::string&)> rights_changed);
  ~Bus();

  // Queues a note for the other servers. Past kMaxQueuedBusBytes (the database is slower than
  // the broadcasts coming in) notes are dropped: broadcasts are delivered at most once.
  void publish(nlohmann::json note);

 private:
  void listen_loop();
  void publish_loop();
  void listen_once(PGconn* connection);
  void receive(PGconn* connection, const std::string& channel, const std::string& payload);
  void pause();

  db::Pool& pool_;
  db::Pool& listen_pool_;
  Hub& hub_;
  ChangeFeed& feed_;
  std::function<void(const std::string&)> rights_changed_;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable wake_publisher_;
  struct Queued {
    nlohmann::json note;
    std::size_t bytes;
  };
  std::deque<Queued> outbox_;
  std::size_t outbox_bytes_ = 0;
  bool dropping_ = false;
  std::uint64_t sequence_ = 0;
  std::thread listener_;
  std::thread publisher_;
};

}  // namespace norvane::server::realtime
