/*
 * Runs guest_file_rule over a table of target kinds and media types, comparing the file type and
 * size limit it gives, or expecting no rule at all.
 */
#include "functions/external_upload.hpp"

#include <gtest/gtest.h>

namespace norvane::server::functions {
namespace {

// Differs from the 10 MiB of issues, so a mix-up of the two limits shows.
constexpr std::uint64_t kSubmittalMax = 100ull << 20;

TEST(GuestFileRule, TypesAndSizesPerKind) {
  struct Case {
    const char* kind;
    const char* media_type;
    const char* file_type;  // nullptr: refused
    std::uint64_t max_bytes;
  };
  // The JPEG case with capitals and a parameter shows that media types are matched regardless of
  // both.
  const Case cases[] = {
      {"issue", "image/png", "png", 10ull << 20},
      {"issue", "IMAGE/JPEG; charset=binary", "jpg", 10ull << 20},
      {"issue", "image/webp", "webp", 10ull << 20},
      {"issue", "application/pdf", nullptr, 0},
      {"submittal", "application/pdf", "pdf", kSubmittalMax},
      {"submittal", "image/jpeg", "jpg", kSubmittalMax},
      {"submittal", "image/gif", nullptr, 0},
      {"submittal", "text/html", nullptr, 0},
      {"submittal", "", nullptr, 0},
      {"rfi", "application/pdf", nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto rule = guest_file_rule(c.kind, c.media_type, kSubmittalMax);
    if (!c.file_type) {
      EXPECT_FALSE(rule) << c.kind << " " << c.media_type;
      continue;
    }
    // ASSERT ends the test here on an empty rule, before the lines below dereference it.
    ASSERT_TRUE(rule) << c.kind << " " << c.media_type;
    EXPECT_EQ(rule->file_type, c.file_type);
    EXPECT_EQ(rule->max_bytes, c.max_bytes);
  }
}

}  // namespace
}  // namespace norvane::server::functions
