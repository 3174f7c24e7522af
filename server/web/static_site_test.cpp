#include "web/static_site.hpp"

#include <gtest/gtest.h>

namespace norvane::server::web {
namespace {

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

TEST(StaticSite, NamesMediaTypesWithTheirCharset) {
  EXPECT_EQ(media_type_for("index.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(media_type_for("a/engine.wasm"), "application/wasm");
  EXPECT_EQ(media_type_for("app.js"), "text/javascript; charset=utf-8");
  EXPECT_FALSE(media_type_for("projects/123"));
}

}  // namespace
}  // namespace norvane::server::web
