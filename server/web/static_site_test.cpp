/*
 * Tests the static site's helper functions directly, without starting a server or registering
 * routes. Path cases work on text alone, page lookup runs on real files in a temporary folder, and
 * the rest examines returned strings.
 */
#include "web/static_site.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace norvane::server::web {
namespace {

// Nothing here touches the disk: /srv/web need not exist, since file_under only works on the text
// of the path.
TEST(StaticSite, KeepsEveryPathInsideTheRoot) {
  const std::filesystem::path root = "/srv/web";
  struct Case {
    const char* path;
    const char* file;  // nullptr: refused
  } cases[] = {
      {"/", "/srv/web/"},
      {"/assets/index-abc.js", "/srv/web/assets/index-abc.js"},
      {"/a/./b/../c.css", "/srv/web/a/c.css"},
      {"/../settings.json", nullptr},
      {"/assets/../../etc/passwd", nullptr},
      {"/..\\..\\x", nullptr},
      {"relative", nullptr},
  };
  for (const auto& c : cases) {
    auto file = file_under(root, c.path);
    if (c.file)
      EXPECT_EQ(file, std::filesystem::path(c.file)) << c.path;
    else
      EXPECT_FALSE(file) << c.path;
  }
}

TEST(StaticSite, FindsPagesLinkedWithoutTheirEnding) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path base = fs::temp_directory_path() / ("nv-site-" + std::to_string(::getpid()));
  const fs::path root = base / "web";
  fs::create_directories(root / "guide");
  fs::create_directories(root / "help");  // a folder without an index must not hide help.html
  for (const char* name : {"index.html", "help.html", "guide/index.html", "manual.pdf"})
    std::ofstream(root / name) << name;
  // Lies beside the root, so "/../secret" would find a real file once ".html" is added if ".."
  // were let through.
  std::ofstream(base / "secret.html") << "outside";
  struct Case {
    const char* path;
    const char* file;  // nullptr: nothing to serve
  } cases[] = {
      {"/", "index.html"},
      {"/help", "help.html"},
      {"/help/", "help.html"},
      {"/guide", "guide/index.html"},
      {"/guide/", "guide/index.html"},
      {"/manual.pdf", "manual.pdf"},
      {"/projects/42", nullptr},
      {"/../secret", nullptr},
      {"/help/../../secret", nullptr},
  };
  for (const auto& c : cases) {
    auto file = page_under(root, c.path);
    if (c.file)
      EXPECT_EQ(file, (root / c.file).lexically_normal()) << c.path;
    else
      EXPECT_FALSE(file) << c.path;
  }
  // Reached even after a failed case, since the EXPECT macros record a failure and go on.
  fs::remove_all(base);
}

TEST(StaticSite, NamesMediaTypesWithTheirCharset) {
  EXPECT_EQ(media_type_for("index.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(media_type_for("a/engine.wasm"), "application/wasm");
  EXPECT_EQ(media_type_for("app.js"), "text/javascript; charset=utf-8");
  EXPECT_FALSE(media_type_for("projects/123"));
}

TEST(StaticSite, PolicyReachesTheBackendsRealtimeOverTheMatchingSocketScheme) {
  auto secure = content_security_policy("https://api.example", "https://app.example");
  // The text runs up to the closing semicolon, so the order of the sources and the absence of
  // further ones are checked as well.
  EXPECT_NE(secure.find("connect-src 'self' https://api.example wss://api.example https://app.example;"),
            std::string::npos);
  auto local = content_security_policy("http://127.0.0.1:8000", "http://127.0.0.1:8001");
  // The spaces on both sides make this match the whole source, port included, with only the scheme
  // changed.
  EXPECT_NE(local.find(" ws://127.0.0.1:8000 "), std::string::npos);
}

}  // namespace
}  // namespace norvane::server::web
