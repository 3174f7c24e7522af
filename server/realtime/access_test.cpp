#include "realtime/access.hpp"

#include <gtest/gtest.h>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

TEST(Access, APayloadMayOnlyNameTheCallerAsItsSender) {
  auth::Caller alice{"authenticated", "alice", json::object()};
  auth::Caller service{"service_role", "", json::object()};
  struct Case {
    json payload;
    bool accepted;
  };
  const Case cases[] = {
      {{{"userId", "alice"}, {"x", 1}}, true},
      {{{"x", 1}}, true},
      {{{"userId", "bob"}}, false},
      {{{"user_id", "bob"}}, false},
      {{{"senderId", "bob"}}, false},
      {{{"sender_id", "alice"}, {"userId", "bob"}}, false},
      {{{"userId", 5}}, true},  // not a user id
      {json::array({"bob"}), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sender_matches(c.payload, alice), c.accepted) << c.payload.dump();
  EXPECT_TRUE(sender_matches({{"userId", "bob"}}, service));
  EXPECT_EQ(client_topic(realtime_topic("collab:sheet:1")), "collab:sheet:1");
}

}  // namespace
}  // namespace norvane::server::realtime
