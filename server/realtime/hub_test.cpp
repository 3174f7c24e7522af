/*
 * Exercises the hub as "node1" with two in-memory members and a publisher that records notes
 * instead of sending them. Other processes are played by passing hand-written notes to
 * apply_remote, and time by passing computed time points, so no test waits or needs a second
 * process. Results are read from the members' messages, the recorded notes and the state a fresh
 * join returns.
 */
#include "realtime/hub.hpp"

#include <gtest/gtest.h>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

// Only stores the message, which keeps to the rule that deliver must not call back into the hub.
struct Inbox : Member {
  std::vector<Message> messages;
  void deliver(const Message& message) override { messages.push_back(message); }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.event);
    return out;
  }
};

struct Fixture {
  Hub hub{"node1"};
  std::vector<json> published;
  std::shared_ptr<Inbox> a = std::make_shared<Inbox>(), b = std::make_shared<Inbox>();
  const std::string channel = channel_key("realtime:room", true);
  // A presence track as process `node` publishes it.
  json track_note(const std::string& node, const std::string& tracker, const std::string& key,
                  const std::string& ref) const {
    return {{"n", node},    {"k", "t"},   {"c", channel},        {"t", "realtime:room"},
            {"r", tracker}, {"key", key}, {"m", json::object()}, {"ref", ref}};
  }
  Fixture() {
    // The lambda keeps a pointer to this fixture, so the fixture must stay where it was built
    // while the hub can publish.
    hub.set_publisher([this](const json& note) { published.push_back(note); });
    hub.join(channel, a);
    hub.join(channel, b);
  }
};

TEST(Hub, BroadcastsSkipTheSenderUnlessSelfAndReachOtherProcesses) {
  Fixture f;
  const json payload = {{"type", "broadcast"}, {"event", "cursor"}, {"payload", {{"x", 1}}}};
  f.hub.broadcast(f.channel, "realtime:room", payload, f.a.get(), false);
  EXPECT_TRUE(f.a->messages.empty());
  ASSERT_EQ(f.b->messages.size(), 1u);
  EXPECT_EQ(f.b->messages[0].payload, payload);
  EXPECT_EQ(f.b->messages[0].topic, "realtime:room");
  f.hub.broadcast(f.channel, "realtime:room", payload, f.a.get(), true);
  // The first call skipped the sender, so this one message comes from the second call, where self
  // is true.
  EXPECT_EQ(f.a->messages.size(), 1u);
  ASSERT_EQ(f.published.size(), 2u);
  EXPECT_EQ(f.published[0]["k"], "b");
  EXPECT_EQ(f.published[0]["n"], "node1");

  // The public channel of the same topic is another channel.
  auto outsider = std::make_shared<Inbox>();
  // The key becomes "public:realtime:room", so the hub holds a second channel with the same topic.
  f.hub.join(channel_key("realtime:room", false), outsider);
  f.hub.broadcast(f.channel, "realtime:room", payload, nullptr, true);
  EXPECT_TRUE(outsider->messages.empty());
}

TEST(Hub, AppliesOtherProcessesNotesButNotItsOwnNorForeignTrackers) {
  Fixture f;
  const auto now = Hub::Clock::now();
  const json broadcast = {{"k", "b"},
                          {"c", f.channel},
                          {"t", "realtime:room"},
                          {"p", {{"type", "broadcast"}, {"event", "e"}}}};
  const auto from = [&](const char* node) {
    json note = broadcast;
    note["n"] = node;
    return note;
  };
  // A note stamped with the hub's own id is dropped, as its local members were already served by
  // the original call.
  f.hub.apply_remote(from("node1"), now);
  EXPECT_TRUE(f.b->messages.empty());
  f.hub.apply_remote(from("node2"), now);
  EXPECT_EQ(f.b->events(), std::vector<std::string>{"broadcast"});

  f.hub.track(f.channel, "realtime:room", f.hub.new_tracker_id("s1", "1"), "alice",
              {{"name", "A"}});
  // node2 may not untrack node1's tracker, nor track under another node's id.
  f.hub.apply_remote(
      {{"n", "node2"}, {"k", "u"}, {"c", f.channel}, {"t", "realtime:room"}, {"r", "node1:s1:1"}},
      now);
  // The tracker starts with "node3:" while the note comes from "node2", so the entry must be
  // ignored.
  f.hub.apply_remote(f.track_note("node2", "node3:x:1", "mallory", "r"), now);
  f.hub.apply_remote(f.track_note("node2", "node2:x:1", "bob", "r9"), now);
  // A new join returns the whole presence state, which shows the outcome of all three notes at
  // once.
  const json state = f.hub.join(f.channel, std::make_shared<Inbox>());
  EXPECT_TRUE(state.contains("alice"));
  EXPECT_TRUE(state.contains("bob"));
  EXPECT_FALSE(state.contains("mallory"));
}

TEST(Hub, DropsThePresenceOfProcessesGoneSilentAndAnswersGreetings) {
  Fixture f;
  const auto start = Hub::Clock::now();
  f.hub.track(f.channel, "realtime:room", f.hub.new_tracker_id("s1", "1"), "alice", json::object());
  f.hub.apply_remote(f.track_note("node2", "node2:x:1", "bob", "r9"), start);
  // Clears the diffs from tracking alice and bob, so that only messages caused by expiry are
  // counted.
  f.b->messages.clear();
  // 5 seconds of silence is under the 15 second timeout, so bob stays; at 20 seconds below he is
  // dropped.
  f.hub.expire_nodes(start + std::chrono::seconds(5), std::chrono::seconds(15));
  EXPECT_TRUE(f.b->messages.empty());
  f.hub.expire_nodes(start + std::chrono::seconds(20), std::chrono::seconds(15));
  ASSERT_EQ(f.b->events(), std::vector<std::string>{"presence_diff"});
  EXPECT_TRUE(f.b->messages[0].payload["leaves"].contains("bob"));

  // Both expire_nodes calls published an "alive" note and track published one too; without
  // clearing, the count of 1 below would not hold.
  f.published.clear();
  f.hub.apply_remote({{"n", "node3"}, {"k", "hello"}}, start);
  ASSERT_EQ(f.published.size(), 1u);  // node1's own tracker, resent
  EXPECT_EQ(f.published[0]["k"], "t");
  EXPECT_EQ(f.published[0]["key"], "alice");
}

}  // namespace
}  // namespace norvane::server::realtime
