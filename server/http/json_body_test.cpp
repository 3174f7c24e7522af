/*
 * Checks the depth limit from both sides, brackets hidden in strings, and malformed text.
 */
#include "http/json_body.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvane::server::http {
namespace {

std::string nested(int depth, char open = '[', char close = ']') {
  return std::string(static_cast<std::size_t>(depth), open) +
         std::string(static_cast<std::size_t>(depth), close);
}

TEST(JsonBody, AcceptsNestingUpToTheLimitAndRefusesDeeper) {
  EXPECT_FALSE(parse_client_json(nested(kMaxJsonNesting)).is_discarded());
  EXPECT_TRUE(parse_client_json(nested(kMaxJsonNesting + 1)).is_discarded());
  EXPECT_TRUE(parse_client_json(nested(60000)).is_discarded());
  std::string objects;
  // i runs from 0 to 64, so 65 objects open, one more than the limit.
  for (int i = 0; i <= kMaxJsonNesting; ++i) objects += "{\"a\":";
  objects += "1" + std::string(kMaxJsonNesting + 1, '}');
  EXPECT_TRUE(parse_client_json(objects).is_discarded());
}

TEST(JsonBody, BracketsInsideStringsDoNotCount) {
  // The escaped quote sits between the two runs: a scan that took it for the string's end would
  // count the 1000 braces after it and refuse the text.
  const std::string deep_text = "{\"s\":\"" + std::string(1000, '[') + "\\\"" +
                                std::string(1000, '{') + "\"}";
  const auto parsed = parse_client_json(deep_text);
  ASSERT_FALSE(parsed.is_discarded());
  // 1000 + 1 + 1000: the escape parses to a single quote character.
  EXPECT_EQ(parsed["s"].get<std::string>().size(), 2001u);
}

TEST(JsonBody, MalformedTextIsDiscarded) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "nul"})
    EXPECT_TRUE(parse_client_json(text).is_discarded()) << text;
  EXPECT_EQ(parse_client_json(" {\"a\": [1, {\"b\": null}]} ")["a"][1]["b"], nullptr);
}

}  // namespace
}  // namespace norvane::server::http
