/*
 * Checks the cache's lifetime, its keys, forgetting, the epoch rule and the sweep. Time is passed
 * in as now plus an offset, so expiry is tested without sleeping.
 */
#include "realtime/visibility_cache.hpp"

#include <gtest/gtest.h>

namespace norvane::server::realtime {
namespace {

using namespace std::chrono_literals;

TEST(VisibilityCache, KeepsADecisionPerCallerAndScopeForItsLifetime) {
  VisibilityCache cache(10s);
  const auto now = VisibilityCache::Clock::now();
  cache.remember("u1", "authenticated/u1", "messages c1", true, now, cache.epoch());
  cache.remember("u1", "authenticated/u1", "messages c2", false, now, cache.epoch());
  // One second before the end a stored refusal comes back as false, distinct from nullopt, which
  // means nothing is known.
  EXPECT_EQ(cache.find("u1", "authenticated/u1", "messages c1", now + 9s), true);
  EXPECT_EQ(cache.find("u1", "authenticated/u1", "messages c2", now + 9s), false);
  EXPECT_EQ(cache.find("u1", "authenticated/u1", "messages c3", now), std::nullopt);
  // The same user with another caller string misses, since the caller is half of the inner key.
  EXPECT_EQ(cache.find("u1", "authenticated/u1 token", "messages c1", now), std::nullopt);
  EXPECT_EQ(cache.find("u2", "authenticated/u2", "messages c1", now), std::nullopt);
  EXPECT_EQ(cache.find("u1", "authenticated/u1", "messages c1", now + 10s), std::nullopt);
}

TEST(VisibilityCache, ForgetsAUsersDecisionsWhenTheirRightsChange) {
  VisibilityCache cache(10s);
  const auto now = VisibilityCache::Clock::now();
  cache.remember("u1", "authenticated/u1", "messages c1", true, now, cache.epoch());
  cache.remember("u2", "authenticated/u2", "messages c1", true, now, cache.epoch());
  cache.forget_user("u1");
  EXPECT_EQ(cache.find("u1", "authenticated/u1", "messages c1", now), std::nullopt);
  EXPECT_EQ(cache.find("u2", "authenticated/u2", "messages c1", now), true);
}

TEST(VisibilityCache, KeepsNoDecisionAskedForBeforeSomeRightsChanged) {
  VisibilityCache cache(10s);
  const auto now = VisibilityCache::Clock::now();
  // The epoch is taken before forget_user() raises it, as if the rights changed while the database
  // was answering; remember() must then store nothing.
  const auto asked = cache.epoch();
  cache.forget_user("u1");
  cache.remember("u1", "authenticated/u1", "messages c1", true, now, asked);
  EXPECT_EQ(cache.find("u1", "authenticated/u1", "messages c1", now), std::nullopt);
}

TEST(VisibilityCache, LetsExpiredDecisionsGo) {
  VisibilityCache cache(10s);
  const auto now = VisibilityCache::Clock::now();
  cache.remember("u1", "authenticated/u1", "messages c1", true, now, cache.epoch());
  // At now + 20s u1's decision, which ended at now + 10s, is swept and u1's emptied map goes with
  // it.
  cache.remember("u2", "authenticated/u2", "messages c1", true, now + 20s,
                 cache.epoch());  // sweeps u1's
  cache.remember("u1", "authenticated/u1", "messages c2", true, now + 20s, cache.epoch());
  // Asked at now + 5s, the old decision would still count as fresh if it were stored, so nullopt
  // shows that it was erased and not merely expired.
  EXPECT_EQ(cache.find("u1", "authenticated/u1", "messages c1", now + 5s), std::nullopt);
}

}  // namespace
}  // namespace norvane::server::realtime
