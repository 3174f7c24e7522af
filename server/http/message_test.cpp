/*
 * Checks which path segments the log hides and that query text survives decoding and encoding.
 */
#include "http/message.hpp"

#include <gtest/gtest.h>

namespace norvane::server::http {
namespace {

TEST(LoggablePath, HidesTokenSegmentsAndKeepsIds) {
  struct Case {
    const char* path;
    const char* logged;
  } cases[] = {
      {"/rest/v1/projects", "/rest/v1/projects"},
      {"/share/q2Xv8kP0aZ3mN7bR1tY5uW9eC4dF6gH2jK8lM0nB3vA", "/share/[token]"},
      {"/storage/v1/object/drawings/5d1c7c62-6f1d-4c55-9a41-6a3c5f0b2b10/a.pdf",
       "/storage/v1/object/drawings/5d1c7c62-6f1d-4c55-9a41-6a3c5f0b2b10/a.pdf"},
      {"/", "/"},
  };
  // The share segment has 43 characters and is hidden; the 36-character UUID is long enough too
  // but is kept for its hyphen positions.
  for (const auto& c : cases) EXPECT_EQ(loggable_path(c.path), c.logged);
}

TEST(Query, DecodesAndRoundTrips) {
  auto params =
      parse_query("redirect_to=https%3A%2F%2Fa.kr%2Fx%3Fy%3D1&type=signup&empty&plus=a+b");
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0].second, "https://a.kr/x?y=1");
  EXPECT_EQ(params[2], (std::pair<std::string, std::string>{"empty", ""}));
  EXPECT_EQ(params[3].second, "a b");
  // The value holds &, = and multi-byte text, so the pair comes back whole only if build_query
  // encodes them.
  EXPECT_EQ(parse_query(build_query({{"k y", "가/&="}})), (decltype(params){{"k y", "가/&="}}));
  // z is no hex digit and %4 lacks its second one, so both stay unchanged.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
}

}  // namespace
}  // namespace norvane::server::http
