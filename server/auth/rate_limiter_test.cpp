#include "auth/rate_limiter.hpp"

#include <gtest/gtest.h>

namespace norvane::server::auth {
namespace {

using std::chrono::seconds;

TEST(RateLimiter, RefusesPastTheLimitUntilTheWindowEnds) {
  RateLimiter limiter({2, seconds(60)});
  const auto t0 = RateLimiter::Clock::time_point{} + seconds(1000);
  EXPECT_EQ(limiter.take("a", t0), std::nullopt);
  EXPECT_EQ(limiter.take("a", t0 + seconds(1)), std::nullopt);
  EXPECT_EQ(limiter.take("a", t0 + seconds(10)), 50);
  EXPECT_EQ(limiter.take("b", t0 + seconds(10)), std::nullopt);  // keys are counted apart
  EXPECT_EQ(limiter.take("a", t0 + seconds(60)), std::nullopt);
}

TEST(RateLimiter, CountsOnlyWhatIsRecorded) {
  RateLimiter limiter({1, seconds(60)});
  const auto t0 = RateLimiter::Clock::time_point{} + seconds(1000);
  EXPECT_EQ(limiter.wait_for("a", t0), std::nullopt);
  EXPECT_EQ(limiter.wait_for("a", t0), std::nullopt);
  limiter.record("a", t0);
  EXPECT_EQ(limiter.wait_for("a", t0 + seconds(59)), 1);
  RateLimiter off({0, seconds(60)});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(off.take("a", t0), std::nullopt);
}

}  // namespace
}  // namespace norvane::server::auth
