#include "auth/redirects.hpp"

#include <gtest/gtest.h>

namespace norvane::server::auth {
namespace {

TEST(RedirectAllowList, AdmitsListedOriginsAndPatternsOnly) {
  const std::vector<std::string> list = {"http://127.0.0.1:5180", "norvane://localhost",
                                         "https://*.norvane.kr/**",
                                         "https://app.example.com/auth/"};
  struct Case {
    const char* target;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:5180", true},
      {"http://127.0.0.1:5180/projects?x=1#y", true},
      {"HTTP://127.0.0.1:5180/", true},
      {"norvane://localhost/", true},
      {"https://preview.norvane.kr/auth/callback", true},
      {"https://app.example.com/auth/done", true},
      {"http://127.0.0.1:51800", false},
      {"http://127.0.0.1:5180.evil.com/", false},
      {"http://127.0.0.1:5180@evil.com/", false},
      {"https://a.b.norvane.kr/", false},
      {"https://evil.com/?https://x.norvane.kr/", false},
      {"https://app.example.com/other", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"http://127.0.0.1:5180/\r\nSet-Cookie: x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(redirect_allowed(c.target, list), c.allowed) << c.target;
}

}  // namespace
}  // namespace norvane::server::auth
