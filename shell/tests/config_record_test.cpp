/*
 * Parses the JSON config built into the program and checks what comes out of it: product identity,
 * the single window, content policies and updater settings. The tests that read the record go
 * through compiled(), which joins that JSON with the fixed kSettings, so expected URLs and keys
 * come from there. The refusal tests edit a fresh copy of the same JSON, so one changed field is
 * what makes parsing throw. The icon and realtime URL checks stand apart and need no record.
 */
#include <gtest/gtest.h>

#include "app/context.hpp"
#include "config/compiled_sources.hpp"
#include "config/window_icon.hpp"

namespace norvane::shell {
namespace {

// The hosts and the key reappear in the expected policies, updater endpoint and pubkey below, so a
// change here must be carried over there.
const BuildSettings kSettings{"https://api.norvane.test", "https://norvane.test", "cHVia2V5"};

// Each call parses the JSON anew, so no test sees another's record. The flag decides whether
// development_policy is filled.
ConfigRecord compiled(bool development) {
  return parse_config_record(nlohmann::json::parse(compiled_context_sources().config), kSettings,
                             development);
}

TEST(ConfigRecord, IdentityAndTheOneWindow) {
  const auto record = compiled(false);
  EXPECT_EQ(record.product_name, "Norvane");
  EXPECT_EQ(record.version, "0.0.15");
  EXPECT_EQ(record.identifier, "com.norvane.desktop");
  EXPECT_EQ(record.package.description, "Norvane(노르베인) — Korean AEC PDF markup platform");
  ASSERT_EQ(record.windows.size(), 1u);
  const auto& window = record.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "노르베인 — 한국형 건설 도면 마크업·협업 플랫폼");
  // size() counts UTF-8 bytes, not characters: 19 Hangul syllables at 3 bytes make 57, the dash
  // adds 3, the middle dot 2 and six spaces 6, which gives 68.
  EXPECT_EQ(window.title.size(), 68u);
  EXPECT_EQ(std::tie(window.width, window.height, window.min_width, window.min_height),
            std::make_tuple(1400, 900, 800, 600));
}

TEST(ConfigRecord, PoliciesTakeTheBuildSettings) {
  const auto release = compiled(false);
  EXPECT_FALSE(release.development_policy);
  // The whole string is compared, so the order of directives and sources counts too. The API host
  // shows up twice in connect-src, once as https and once as wss.
  EXPECT_EQ(
      render_policy(release.policy),
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob: https://api.norvane.test; font-src 'self'; "
      "connect-src 'self' https://api.norvane.test wss://api.norvane.test https://norvane.test; "
      "worker-src 'self' blob:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
  const auto development = compiled(true);
  // Must be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(development.development_policy);
  const auto text = render_policy(*development.development_policy);
  EXPECT_NE(text.find("script-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'"),
            std::string::npos);
  EXPECT_NE(text.find("connect-src 'self' ws://localhost:5173 http://localhost:5173"),
            std::string::npos);
  EXPECT_EQ(text.find("frame-ancestors"), std::string::npos);
  EXPECT_EQ(development.dev_url, "http://localhost:5173/");
}

TEST(ConfigRecord, UpdaterSettings) {
  const auto record = compiled(false);
  EXPECT_EQ(record.updater.endpoints,
            std::vector<std::string>{"https://norvane.test/releases/beta/latest.json"});
  EXPECT_EQ(record.updater.pubkey, "cHVia2V5");
  EXPECT_EQ(record.updater.install_mode, "passive");
}

TEST(ConfigRecord, MalformedRecordsAreRefused) {
  auto source = nlohmann::json::parse(compiled_context_sources().config);
  source["windows"].push_back(source["windows"][0]);
  // The copied window gets its own label, so a duplicate label cannot be what makes the parser
  // throw.
  source["windows"][1]["label"] = "second";
  EXPECT_THROW(parse_config_record(source, kSettings, false), std::runtime_error);
  EXPECT_THROW(buildContext(EmbeddedTable{}, compiled_context_sources(), kSettings, false),
               std::runtime_error);
}

TEST(ConfigRecord, TheVersionMustBeASemanticVersion) {
  // "0a" may start with a zero because it holds a letter; the purely numeric "01" in the list
  // below may not.
  for (const char* good : {"0.0.15", "1.2.3-beta.1", "1.0.0-rc.1+build.7", "10.20.30-0a"}) {
    auto source = nlohmann::json::parse(compiled_context_sources().config);
    source["version"] = good;
    EXPECT_EQ(parse_config_record(source, kSettings, false).version, good);
  }
  for (const char* bad : {"", "0.0", "0.0.15.1", "v0.0.15", "01.0.0", "1.0.0-", "1.0.0-01",
                          "1.0.0+", "1.0.0-a..b", "1.0.x", " 1.0.0"}) {
    auto source = nlohmann::json::parse(compiled_context_sources().config);
    source["version"] = bad;
    EXPECT_THROW(parse_config_record(source, kSettings, false), std::runtime_error) << bad;
  }
}

TEST(WindowIcon, RoundedBrandSquareWithBars) {
  const auto icon = window_icon_rgba();
  ASSERT_EQ(icon.size(), 4096u);
  // Pixels are stored row by row with four bytes each. 4096 bytes make 32 by 32 pixels, so (3, 16)
  // starts at (16 * 32 + 3) * 4 = 2060. The bytes become ints so that they compare and print as
  // numbers.
  const auto pixel = [&](int x, int y) {
    const auto* p = &icon[(y * kWindowIconSize + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0)[3], 0);  // rounded corner
  EXPECT_EQ(pixel(3, 16), (std::vector<int>{0x0e, 0x9f, 0x6e, 255}));
  EXPECT_EQ(pixel(8, 20), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(23, 20), (std::vector<int>{0xa7, 0x8b, 0xfa, 255}));
}

// Only the scheme changes, https to wss and http to ws; host and port stay, and an empty URL stays
// empty.
TEST(ConfigRecord, RealtimeUrlFollowsTheBackendScheme) {
  EXPECT_EQ(realtime_url_of("https://a.test"), "wss://a.test");
  EXPECT_EQ(realtime_url_of("http://127.0.0.1:54321"), "ws://127.0.0.1:54321");
  EXPECT_EQ(realtime_url_of(""), "");
}

}  // namespace
}  // namespace norvane::shell
