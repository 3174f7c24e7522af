/*
 * Runs the three header checks over accepted and refused samples. Expectations inside loops print
 * their sample, since a failure would otherwise not show which one broke.
 */
#include "storage/stored_headers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvane::server::storage {
namespace {

TEST(StoredHeaders, ContentTypesMustBeMediaTypesInTokenCharacters) {
  for (const char* fine : {"application/pdf", "image/png", "text/plain; charset=utf-8",
                           "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                           "multipart/x; boundary=\"abc\"", "application/x-hwp"})
    EXPECT_TRUE(acceptable_content_type(fine)) << fine;
  // The 12 characters of "application/" plus 300 make 312, past the limit of 255, so length alone
  // refuses it.
  const std::string long_type = "application/" + std::string(300, 'a');
  // The NUL sample states its length, 10, because a plain literal would end at the NUL and pass as
  // image/png.
  for (const std::string refused :
       {std::string("text/html\r\nSet-Cookie: a=b"), std::string("text/plain\rX: y"),
        std::string("image/png\0", 10), std::string("pdf"), std::string("/pdf"),
        std::string("text/ plain"), std::string("text/plain; charset"), long_type})
    EXPECT_FALSE(acceptable_content_type(refused)) << refused;
}

TEST(StoredHeaders, CacheControlIsPrintableTextOnly) {
  EXPECT_TRUE(acceptable_cache_control("max-age=3600, private"));
  for (const std::string refused : {std::string("max-age=1\r\nX-Injected: 1"), std::string("a\nb"),
                                    std::string("a\tb"), std::string("a\x7F")})
    EXPECT_FALSE(acceptable_cache_control(refused)) << refused;
}

TEST(StoredHeaders, PagesImagesOfScriptAndXmlAreActive) {
  // TEXT/HTML with a charset needs both the lower-casing and the cut at the semicolon;
  // application/rss+xml matches by its suffix alone.
  for (const char* active : {"text/html", "TEXT/HTML; charset=utf-8", "image/svg+xml",
                             "application/xml", "text/javascript", "application/rss+xml"})
    EXPECT_TRUE(active_content_type(active)) << active;
  for (const char* passive : {"application/pdf", "image/png", "text/plain", "application/json"})
    EXPECT_FALSE(active_content_type(passive)) << passive;
}

}  // namespace
}  // namespace norvane::server::storage
