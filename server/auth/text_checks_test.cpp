/*
 * Runs the text checks over tables of inputs and expected answers, with the input printed when a
 * row fails. Bytes that an editor would hide or refuse are written as hex escapes.
 */
#include "auth/text_checks.hpp"

#include <gtest/gtest.h>

namespace norvane::server::auth {
namespace {

TEST(TextChecks, FindsWhatReadsDifferentlyFromHowItIsStored) {
  struct Case {
    std::string text;
    bool hidden;
  };
  // The explicit length keeps the text after the NUL, which a plain C string would lose.
  const Case cases[] = {
      {"kim@example.com", false},
      {"김철수", false},
      {std::string("a\0b", 3), true},
      {"a\nb", true},
      {"a\x7f", true},
      {"a\xc2\x85", true},               // NEL
      {"abc\xe2\x80\xaegpj.exe", true},  // right-to-left override
      {"a\xe2\x81\xa6", true},           // left-to-right isolate
      {"a\xe2\x80\x8f", true},           // right-to-left mark
      {"\xff\xfe", true},                // not UTF-8
      {"\xc0\xaf", true},                // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(has_hidden_characters(c.text), c.hidden) << c.text;
  // Nine bytes, but three code points.
  EXPECT_EQ(code_point_count("김철수"), 3u);
  // E2 announces three bytes and only two are there, so decoding stops before reading past the
  // end.
  EXPECT_EQ(code_point_count("\xe2\x82"), std::nullopt);
}

TEST(TextChecks, MailboxSyntax) {
  const std::pair<const char*, bool> cases[] = {
      {"kim.chulsoo+site@example.co.kr", true},
      {"o'brien@example.com", true},
      {"김철수@회사.한국", true},
      {"<script>alert(1)</script>x@example.com", false},
      {"a b@example.com", false},
      {".kim@example.com", false},
      {"kim..lee@example.com", false},
      {"kim@example", false},
      {"kim@-example.com", false},
      {"kim@example..com", false},
      {"kim@exa(mple).com", false},
      {"@example.com", false},
  };
  for (const auto& [address, valid] : cases) EXPECT_EQ(is_mailbox(address), valid) << address;
}

TEST(TextChecks, OneLineFoldsBreaksAndCuts) {
  // CR, LF and tab are hidden characters, so together they fold into one space; the outer runs
  // disappear.
  EXPECT_EQ(one_line("  Kim\r\n\tChulsoo \n", 100), "Kim Chulsoo");
  EXPECT_EQ(one_line("가나다라", 2), "가나");
  // The third place would go to the space, which is dropped because "c" no longer fits.
  EXPECT_EQ(one_line("ab cd", 3), "ab");
  EXPECT_EQ(one_line("\xff", 10), "");
}

}  // namespace
}  // namespace norvane::server::auth

namespace norvane::server::auth {

TEST(TextChecks, FindsAddressesThatMixScriptsAsLookAlikesDo) {
  // Some literals are split after an escape because a following "d" or "a" is a hex digit and
  // would be read as part of it.
  const std::pair<const char*, bool> cases[] = {
      {"admin@example.com", false},
      {"kim.min-su_2@site.co.kr", false},
      {"홍길동@회사.한국", false},
      {"kim한글@example.com", false},  // Latin with Hangul: how Korean names are written
      {"\xD0\xB0" "dmin@example.com", true},    // a Cyrillic "а" among Latin letters
      {"admin@ex\xD0\xB0mple.com", true},       // the same in the domain
      {"\xD0\xB0\xD0\xB4\xD0\xBC\xD0\xB8\xD0\xBD@example.com", false},  // all Cyrillic: one script
      {"pay\xCE\xA1" "al@example.com", true},   // a Greek "Ρ"
  };
  for (const auto& [address, mixed] : cases) EXPECT_EQ(mixes_scripts(address), mixed) << address;
}

}  // namespace norvane::server::auth
