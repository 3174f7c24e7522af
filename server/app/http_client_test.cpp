#include "app/http_client.hpp"

#include <gtest/gtest.h>

namespace norvane::server {

TEST(OutgoingUrl, AllowsHttpsAndPlainHttpOnlyToThisMachineWithoutUserInfo) {
  const std::pair<const char*, bool> cases[] = {
      {"https://apis.data.go.kr/1360000/VilageFcstInfoService_2.0/getUltraSrtNcst", true},
      {"http://127.0.0.1:8080/now", true},
      {"http://localhost/now", true},
      {"http://[::1]:9000/", true},
      {"http://127.0.0.1:1@other-host/", false},
      {"https://user:secret@apis.example.com/", false},
      {"https://user@apis.example.com/", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://127.0.0.2/", false},
      {"http://example.com/", false},
      {"https://", false},
      {"ftp://127.0.0.1/", false},
      {"not a url", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(outgoing_url_allowed(url), allowed) << url;
}

}  // namespace norvane::server
