#pragma once
// The channels of one server process: their local members, presence and broadcast fan-out.
// What happens here is also published to the other processes on the same database (through
// `publish`), and what they publish is applied with `apply_remote`, so members of one channel
// see each other whichever process they are connected to.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "realtime/frame.hpp"
#include "realtime/presence.hpp"

namespace norvane::server::realtime {

// One joined channel of one socket. deliver() is called under the hub's lock: it must only
// queue the message, never call back into the hub.
class Member {
 public:
  virtual ~Member() = default;
  virtual void deliver(const Message& message) = 0;
};

// Public and private channels of the same topic are different channels: a public
// subscriber never sees private traffic.
std::string channel_key(const std::string& topic, bool is_private);

class Hub {
 public:
  using Publish = std::function<void(const nlohmann::json& note)>;
  using Clock = std::chrono::steady_clock;

  explicit Hub(std::string node_id);
  const std::string& node_id() const { return node_id_; }
  void set_publisher(Publish publish);

  // Returns the channel's presence state for the joining member.
  nlohmann::json join(const std::string& channel, const std::shared_ptr<Member>& member);
  // Removes the member and its presence.
  void leave(const std::string& channel, const std::string& topic, const Member* member,
             const std::string& tracker);

  // payload is {type: "broadcast", event, payload}; the sender is skipped unless self.
  void broadcast(const std::string& channel, const std::string& topic,
                 const nlohmann::json& payload, const Member* sender, bool self);
  void track(const std::string& channel, const std::string& topic, const std::string& tracker,
             const std::string& key, const nlohmann::json& meta);
  void untrack(const std::string& channel, const std::string& topic, const std::string& tracker);

  // A note another process published. Notes of this process are ignored.
  void apply_remote(const nlohmann::json& note, Clock::time_point now);
  // Drops the presence of processes not heard from within the timeout.
  void expire_nodes(Clock::time_point now, Clock::duration timeout);

  // Tracker ids begin with the node id, so a vanished node's entries can be found.
  std::string new_tracker_id(const std::string& socket_id, const std::string& join_ref) const;

 private:
  struct Channel {
    std::string topic;
    std::vector<std::weak_ptr<Member>> members;
    PresenceState presence;
  };

  void deliver_locked(Channel& channel, const Message& message, const Member* skip);
  void deliver_diff_locked(Channel& channel, const PresenceDiff& diff);
  void publish_locked(const nlohmann::json& note);
  void answer_hello_locked();
  Channel& channel_locked(const std::string& key, const std::string& topic);

  std::string node_id_;
  std::mutex mutex_;
  Publish publish_;
  std::map<std::string, Channel> channels_;
  std::map<std::string, Clock::time_point> nodes_seen_;
  std::uint64_t next_ref_ = 0;
};

}  // namespace norvane::server::realtime
