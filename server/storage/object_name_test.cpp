/*
 * Runs a table of names through object_name_problem() and compares only whether each is accepted,
 * not which message comes back. A name over the total length is then built separately out of short
 * segments.
 */
#include "storage/object_name.hpp"

#include <gtest/gtest.h>

namespace norvane::server::storage {
namespace {

TEST(ObjectName, AcceptsOrRefusesByTheRules) {
  struct Case {
    std::string name;
    bool accepted;
  };
  // The name with a zero byte needs its length of 8 spelled out, or the string would stop at that
  // byte. The last entry is exactly 1024 bytes long, so it is its 1019-byte segment that gets it
  // refused.
  const Case cases[] = {
      {"proj-1/sheets/a.pdf", true},
      {"proj-1/도면/1층 평면도.pdf", true},
      {"a", true},
      {"proj/..hidden/x", true},
      {"proj/a..b", true},
      {"", false},
      {"/proj/a.pdf", false},
      {"proj//a.pdf", false},
      {"proj/a.pdf/", false},
      {"proj/../other/a.pdf", false},
      {"..", false},
      {"./a", false},
      {"proj/./a", false},
      {std::string("proj/a\0b", 8), false},
      {"proj/a\nb", false},
      {"proj/a\x7f", false},
      {"proj/\xc2\x85", false},      // C1 control
      {"proj/\xff\xfe", false},      // not UTF-8
      {"proj/\xc0\xaf", false},      // overlong '/'
      {"proj/\xed\xa0\x80", false},  // surrogate
      {"proj/" + std::string(255, 'x'), true},
      {"proj/" + std::string(256, 'x'), false},
      {std::string(4, 'p') + "/" + std::string(kMaxObjectNameBytes - 5, 'x'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!object_name_problem(c.name).has_value(), c.accepted) << '"' << c.name << '"';
  }
  // Many short segments can still exceed the total length.
  std::string long_name;
  while (long_name.size() <= kMaxObjectNameBytes) long_name += "abc/";
  // The loop stops at 1028 bytes with a slash at the end; the added letter avoids an empty last
  // segment, leaving the length as the only problem.
  long_name += "z";
  EXPECT_TRUE(object_name_problem(long_name).has_value());
}

}  // namespace
}  // namespace norvane::server::storage
