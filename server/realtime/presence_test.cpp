/*
 * Checks the exact JSON that presence changes produce, and that removal by prefix stays within one
 * node. Each test builds its own PresenceState and compares parsed JSON, so the order of object
 * keys does not matter while the order of metas does.
 */
#include "realtime/presence.hpp"

#include <gtest/gtest.h>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

TEST(Presence, TrackUpdateAndUntrackProduceTheDiffsClientsMerge) {
  PresenceState state;
  PresenceDiff joined = state.track("n1:c1:1", "alice", {{"name", "A"}}, "r1");
  EXPECT_EQ(joined.to_json(), json::parse(R"({"joins":{"alice":{"metas":[{"name":"A",
      "phx_ref":"r1"}]}},"leaves":{}})"));

  // Tracking again under the same key replaces the entry and names the previous ref.
  PresenceDiff updated = state.track("n1:c1:1", "alice", {{"name", "A2"}}, "r2");
  EXPECT_EQ(updated.to_json(), json::parse(R"({
      "joins":{"alice":{"metas":[{"name":"A2","phx_ref":"r2","phx_ref_prev":"r1"}]}},
      "leaves":{"alice":{"metas":[{"name":"A","phx_ref":"r1"}]}}})"));

  // A second tracker under alice's key adds a meta instead of replacing one. Metas follow tracker
  // order, so "n1:c1:1" comes before "n2:c9:4".
  state.track("n2:c9:4", "alice", {{"name", "A-tab2"}}, "r3");
  state.track("n2:c9:5", "bob", json::object(), "r4");
  EXPECT_EQ(state.state_json(), json::parse(R"({
      "alice":{"metas":[{"name":"A2","phx_ref":"r2"},{"name":"A-tab2","phx_ref":"r3"}]},
      "bob":{"metas":[{"phx_ref":"r4"}]}})"));

  EXPECT_EQ(state.untrack("n1:c1:1").to_json(), json::parse(R"({"joins":{},
      "leaves":{"alice":{"metas":[{"name":"A2","phx_ref":"r2"}]}}})"));
  // Removing an unknown tracker gives an empty diff, which the hub uses to send nothing.
  EXPECT_TRUE(state.untrack("n1:c1:1").empty());
}

TEST(Presence, ChangingKeyLeavesTheOldKey) {
  PresenceState state;
  state.track("t", "old", json::object(), "r1");
  // The old key leaves and the new one joins, without phx_ref_prev because the keys differ.
  const PresenceDiff diff = state.track("t", "new", json::object(), "r2");
  EXPECT_EQ(diff.leaves, json::parse(R"({"old":{"metas":[{"phx_ref":"r1"}]}})"));
  EXPECT_EQ(diff.joins, json::parse(R"({"new":{"metas":[{"phx_ref":"r2"}]}})"));
  EXPECT_EQ(state.state_json().size(), 1u);
}

TEST(Presence, DroppingANodeRemovesOnlyItsTrackers) {
  PresenceState state;
  state.track("n1:a", "k", json::object(), "r1");
  // "n10:b" begins with "n1" but not with "n1:", so it must survive the removal below.
  state.track("n10:b", "k", json::object(), "r2");
  state.track("n1:c", "j", json::object(), "r3");
  EXPECT_EQ(state.entries_of_prefix("n1:").size(), 2u);
  const PresenceDiff diff = state.untrack_prefix("n1:");
  EXPECT_EQ(diff.leaves, json::parse(R"({"k":{"metas":[{"phx_ref":"r1"}]},
      "j":{"metas":[{"phx_ref":"r3"}]}})"));
  EXPECT_EQ(state.state_json(), json::parse(R"({"k":{"metas":[{"phx_ref":"r2"}]}})"));
}

}  // namespace
}  // namespace norvane::server::realtime
