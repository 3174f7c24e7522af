/*
 * Checks the parsing, clipping and fingerprint rules directly through parse_error_batch and
 * error_fingerprint, with no database or request involved.
 */
#include "functions/error_ingest.hpp"

#include <gtest/gtest.h>

namespace norvane::server::functions {
namespace {

using nlohmann::json;

// Supplies a valid session and bundle, so a case built on it can fail only through its events.
json batch_of(json events) {
  return {{"session_id", "s-1"}, {"bundle_hash", "abc123"}, {"events", std::move(events)}};
}

TEST(ErrorIngest, RefusesMalformedBatches) {
  json event{{"message", "boom"}, {"level", "error"}};
  struct Case {
    const char* name;
    json body;
  } cases[] = {
      {"not an object", json::array()},
      {"no events", batch_of(json::array())},
      {"eleven events", batch_of(json(std::vector<json>(11, event)))},
      {"no session", {{"bundle_hash", "x"}, {"events", {event}}}},
      {"event without message", batch_of({{{"level", "error"}}})},
      {"message not text", batch_of({{{"message", 42}}})},
      {"other level", batch_of({{{"message", "m"}, {"level", "info"}}})},
  };
  // Looks only for the error alternative, not its wording; the case name tells which body was
  // wrongly accepted.
  for (const auto& c : cases)
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_error_batch(c.body))) << c.name;
  // Ten is the largest batch allowed, so together with the eleven-event case this pins both sides
  // of the limit.
  auto ten = parse_error_batch(batch_of(json(std::vector<json>(10, event))));
  ASSERT_TRUE(std::holds_alternative<ErrorBatch>(ten));
  EXPECT_EQ(std::get<ErrorBatch>(ten).events.size(), 10u);
}

TEST(ErrorIngest, ClipsLongFieldsAtCharacterBoundaries) {
  std::string korean;
  for (int i = 0; i < 400; ++i) korean += "오";  // 3 bytes each: 1200 bytes
  auto parsed =
      parse_error_batch(batch_of({{{"message", korean}, {"route", std::string(500, 'r')}}}));
  auto& event = std::get<ErrorBatch>(parsed).events.at(0);
  // Byte 1000 lies inside the character that starts at byte 999, so the cut moves back to 999: 333
  // whole characters of 3 bytes.
  EXPECT_EQ(event.message.size(), 999u);
  EXPECT_EQ(event.route.size(), 300u);
}

TEST(ErrorIngest, FingerprintKeepsOnlyTheFirstStackLine) {
  EXPECT_EQ(error_fingerprint("boom", "at a (x.js:1)\nat b (y.js:2)"),
            error_fingerprint("boom", "at a (x.js:1)\nat c"));
  // A different line number in the first stack line is enough to make a separate group.
  EXPECT_NE(error_fingerprint("boom", "at a (x.js:1)"), error_fingerprint("boom", "at a (x.js:2)"));
  EXPECT_NE(error_fingerprint("boom", ""), error_fingerprint("bang", ""));
}

}  // namespace
}  // namespace norvane::server::functions
