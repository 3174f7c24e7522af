/*
 * Holds allowed_model_url to a table of addresses and expected answers. Among the refused are
 * hosts that only look local: a loopback name before an @ is user information, and one followed by
 * further labels is a different host.
 */
#include <gtest/gtest.h>

#include "ax/outside_model.hpp"

namespace norvane::server::ax {

TEST(OutsideModelUrl, AllowsHttpsAndPlainHttpOnlyToThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://models.example.com/v1", true},
      {"http://127.0.0.1:8080/answer", true},
      {"http://localhost/answer", true},
      {"http://[::1]:9000/", true},
      {"http://localhost:1@127.0.0.2:8080/", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost@evil.example/", false},
      {"http://example.com/", false},
      {"https://", false},
      {"ftp://127.0.0.1/", false},
      {"not a url", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(allowed_model_url(url), allowed) << url;
}

}  // namespace norvane::server::ax
