/*
 * Fans out broadcasts and presence changes to a channel's local members and announces them to
 * other processes as small JSON notes. A local call takes mutex_, updates the channel, delivers to
 * members and then publishes; apply_remote runs the receiving half, so a note is delivered but not
 * published again. Only a "hello" note makes it publish, by resending this node's own presence.
 * Helpers ending in _locked expect mutex_ to be held already.
 */
#include "realtime/hub.hpp"

#include <algorithm>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

Message broadcast_message(const std::string& topic, const json& payload) {
  Message message;
  message.topic = topic;
  message.event = "broadcast";
  message.payload = payload;
  return message;
}

}  // namespace

// Gives "private:realtime:room" or "public:realtime:room". The prefix holds the first colon of the
// key, which is where join cuts to get the topic back.
std::string channel_key(const std::string& topic, bool is_private) {
  return (is_private ? "private:" : "public:") + topic;
}

Hub::Hub(std::string node_id) : node_id_(std::move(node_id)) {}

// The callback later runs with mutex_ held, and std::mutex is not recursive, so it must not call a
// hub method that locks.
void Hub::set_publisher(Publish publish) {
  std::lock_guard lock(mutex_);
  publish_ = std::move(publish);
}

std::string Hub::new_tracker_id(const std::string& socket_id, const std::string& join_ref) const {
  return node_id_ + ":" + socket_id + ":" + join_ref;
}

Hub::Channel& Hub::channel_locked(const std::string& key, const std::string& topic) {
  Channel& channel = channels_[key];
  if (channel.topic.empty()) channel.topic = topic;
  return channel;
}

json Hub::join(const std::string& channel_name, const std::shared_ptr<Member>& member) {
  std::lock_guard lock(mutex_);
  auto found = channels_.find(channel_name);
  if (found == channels_.end()) {
    // In "private:realtime:room" the first colon is at 7, so the topic is "realtime:room" from
    // position 8; colons inside the topic stay.
    const auto colon = channel_name.find(':');
    found = channels_.emplace(channel_name, Channel{channel_name.substr(colon + 1), {}, {}}).first;
  }
  found->second.members.push_back(member);
  // Read under the same lock that added the member, so a later change reaches it as a diff and
  // none falls in between.
  return found->second.presence.state_json();
}

void Hub::leave(const std::string& channel_name, const std::string& topic, const Member* member,
                const std::string& tracker) {
  std::lock_guard lock(mutex_);
  const auto found = channels_.find(channel_name);
  if (found == channels_.end()) return;
  Channel& channel = found->second;
  // Removed before the diff is delivered, so the leaving member does not get its own leave
  // message.
  std::erase_if(channel.members, [&](const std::weak_ptr<Member>& weak) {
    const auto alive = weak.lock();
    return !alive || alive.get() == member;
  });
  const PresenceDiff diff = channel.presence.untrack(tracker);
  if (!diff.empty()) {
    deliver_diff_locked(channel, diff);
    publish_locked({{"k", "u"}, {"c", channel_name}, {"t", topic}, {"r", tracker}});
  }
  // Presence of other nodes keeps a channel without local members, so the next one to join still
  // sees them. Erasing comes last because channel refers into the map.
  if (channel.members.empty() && channel.presence.empty()) channels_.erase(found);
}

void Hub::broadcast(const std::string& channel_name, const std::string& topic, const json& payload,
                    const Member* sender, bool self) {
  std::lock_guard lock(mutex_);
  if (const auto found = channels_.find(channel_name); found != channels_.end()) {
    deliver_locked(found->second, broadcast_message(topic, payload), self ? nullptr : sender);
  }
  // Sent even when the channel is unknown here, since its members may all be on other processes.
  publish_locked({{"k", "b"}, {"c", channel_name}, {"t", topic}, {"p", payload}});
}

void Hub::track(const std::string& channel_name, const std::string& topic,
                const std::string& tracker, const std::string& key, const json& meta) {
  std::lock_guard lock(mutex_);
  Channel& channel = channel_locked(channel_name, topic);
  // Gives refs such as "node1-1". The counter is shared by all channels, and the note carries the
  // same ref so peers can recognise a resend.
  const std::string phx_ref = node_id_ + "-" + std::to_string(++next_ref_);
  deliver_diff_locked(channel, channel.presence.track(tracker, key, meta, phx_ref));
  publish_locked({{"k", "t"},
                  {"c", channel_name},
                  {"t", topic},
                  {"r", tracker},
                  {"key", key},
                  {"m", meta},
                  {"ref", phx_ref}});
}

void Hub::untrack(const std::string& channel_name, const std::string& topic,
                  const std::string& tracker) {
  std::lock_guard lock(mutex_);
  const auto found = channels_.find(channel_name);
  if (found == channels_.end()) return;
  const PresenceDiff diff = found->second.presence.untrack(tracker);
  if (diff.empty()) return;
  deliver_diff_locked(found->second, diff);
  publish_locked({{"k", "u"}, {"c", channel_name}, {"t", topic}, {"r", tracker}});
}

void Hub::apply_remote(const json& note, Clock::time_point now) {
  if (!note.is_object() || !note.contains("n") || !note["n"].is_string()) return;
  const std::string node = note["n"];
  if (node == node_id_) return;
  const std::string kind = note.value("k", "");
  std::lock_guard lock(mutex_);
  // Any note from another node counts as a sign of life, even a kind not handled below, such as
  // "alive".
  nodes_seen_[node] = now;
  if (kind == "hello") {
    answer_hello_locked();
    return;
  }
  if (!note.contains("c") || !note["c"].is_string() || !note.contains("t") ||
      !note["t"].is_string()) {
    return;
  }
  const std::string channel_name = note["c"], topic = note["t"];
  // Trackers of a remote node carry its id, so nobody else can be untracked through a note.
  const std::string tracker = note.value("r", "");
  // For node "node2" and tracker "node2:x:1" the first 6 characters equal "node2:". The colon
  // keeps "node1" from matching "node10:s:1".
  const bool own_tracker = tracker.compare(0, node.size() + 1, node + ":") == 0;
  if (kind == "b") {
    const auto found = channels_.find(channel_name);
    if (found != channels_.end()) {
      deliver_locked(found->second, broadcast_message(topic, note.value("p", json::object())),
                     nullptr);
    }
  } else if (kind == "t" && own_tracker) {
    // Creates the channel even with no local member, so someone who joins later gets this entry in
    // the state.
    Channel& channel = channel_locked(channel_name, topic);
    const std::string phx_ref = note.value("ref", "");
    // Tracking the same entry again would send local clients a leave and a join for someone who
    // never went away.
    if (channel.presence.holds(tracker, phx_ref)) return;  // a resync of what we know
    deliver_diff_locked(channel, channel.presence.track(tracker, note.value("key", ""),
                                                        note.value("m", json::object()), phx_ref));
  } else if (kind == "u" && own_tracker) {
    const auto found = channels_.find(channel_name);
    if (found == channels_.end()) return;
    const PresenceDiff diff = found->second.presence.untrack(tracker);
    if (!diff.empty()) deliver_diff_locked(found->second, diff);
  }
}

// Nothing is published about the dropped entries: peers would refuse an untrack for a tracker that
// does not belong to the sender. Silence of exactly the timeout already expires a node.
void Hub::expire_nodes(Clock::time_point now, Clock::duration timeout) {
  std::lock_guard lock(mutex_);
  for (auto node = nodes_seen_.begin(); node != nodes_seen_.end();) {
    if (now - node->second < timeout) {
      ++node;
      continue;
    }
    for (auto& [name, channel] : channels_) {
      const PresenceDiff diff = channel.presence.untrack_prefix(node->first + ":");
      if (!diff.empty()) deliver_diff_locked(channel, diff);
    }
    node = nodes_seen_.erase(node);
  }
  // Peers count this as a sign of life, so an otherwise idle node has to get here more often than
  // their timeout.
  publish_locked({{"k", "alive"}});
}

void Hub::deliver_locked(Channel& channel, const Message& message, const Member* skip) {
  std::erase_if(channel.members, [](const std::weak_ptr<Member>& weak) { return weak.expired(); });
  for (const auto& weak : channel.members) {
    // A member can still expire after the sweep above, as its owner needs no hub lock to release
    // it; lock() keeps it alive through deliver. A null skip leaves nobody out.
    if (const auto member = weak.lock(); member && member.get() != skip) member->deliver(message);
  }
}

void Hub::deliver_diff_locked(Channel& channel, const PresenceDiff& diff) {
  Message message;
  message.topic = channel.topic;
  message.event = "presence_diff";
  message.payload = diff.to_json();
  deliver_locked(channel, message, nullptr);
}

void Hub::publish_locked(const json& note) {
  if (!publish_) return;
  json stamped = note;
  stamped["n"] = node_id_;
  publish_(stamped);
}

void Hub::answer_hello_locked() {
  const std::string own = node_id_ + ":";
  for (const auto& [name, channel] : channels_) {
    // Other nodes' entries are left out, because receivers accept a tracker only from the node
    // named in it. The original phx_ref goes along so that holders of the entry can skip it.
    for (const auto& entry : channel.presence.entries_of_prefix(own)) {
      publish_locked({{"k", "t"},
                      {"c", name},
                      {"t", channel.topic},
                      {"r", entry.tracker},
                      {"key", entry.key},
                      {"m", entry.meta},
                      {"ref", entry.phx_ref}});
    }
  }
}

}  // namespace norvane::server::realtime
