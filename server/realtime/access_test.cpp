/*
 * Checks sender_matches with payloads from a signed-in user, the service role and an anonymous
 * caller, and that client_topic undoes realtime_topic.
 */
#include "realtime/access.hpp"

#include <gtest/gtest.h>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

TEST(Access, APayloadMayOnlyNameTheCallerAsItsSender) {
  auth::Caller alice{"authenticated", "alice", json::object()};
  auth::Caller service{"service_role", "", json::object()};
  // Each case is judged as alice; accepted is what sender_matches must return for the payload.
  struct Case {
    json payload;
    bool accepted;
  };
  // The cases put a sender at the top, inside objects and inside arrays, in other spellings, and
  // with values that are no text. One wrong name is enough: a correct sender_id beside a userId of
  // bob still fails.
  const Case cases[] = {
      {{{"userId", "alice"}, {"x", 1}}, true},
      {{{"x", 1}}, true},
      {{{"userId", "bob"}}, false},
      {{{"user_id", "bob"}}, false},
      {{{"senderId", "bob"}}, false},
      {{{"sender_id", "alice"}, {"userId", "bob"}}, false},
      {{{"userId", 5}}, false},
      {{{"userId", json::array({"alice"})}}, false},
      {{{"userId", nullptr}}, false},
      {{{"userId", ""}}, false},
      {{{"note", {{"who", {{"senderId", "bob"}}}}}}, false},
      {{{"list", json::array({json::object({{"user_id", "bob"}})})}}, false},
      {{{"list", json::array({json::object({{"user_id", "alice"}})})}}, true},
      {json::array({"bob"}), true},
      {json::array({json::object({{"userId", "bob"}})}), false},
      {{{"bob", {{"name", "Bob"}}}}, true},  // other keys, presence keys included, are free-form
      {{{"UserId", "bob"}}, false},
      {{{"SENDER_ID", "bob"}}, false},
      {{{"from", "bob"}}, false},
      {{{"from", "alice"}}, true},
      {{{"from", {{"x", 1}, {"y", 2}}}}, true},  // an arrow's start, no sender
  };
  for (const Case& c : cases)
    EXPECT_EQ(sender_matches(c.payload, alice), c.accepted) << c.payload.dump();
  // The service role may name bob, which alice may not.
  EXPECT_TRUE(sender_matches({{"userId", "bob"}}, service));
  auth::Caller anonymous{"anon", "", json::object()};
  // An empty userId equals the anonymous caller's empty id, yet must be refused.
  EXPECT_FALSE(sender_matches({{"userId", ""}}, anonymous));
  EXPECT_EQ(client_topic(realtime_topic("collab:sheet:1")), "collab:sheet:1");
}

}  // namespace
}  // namespace norvane::server::realtime
