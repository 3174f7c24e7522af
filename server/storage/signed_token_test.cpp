/*
 * Checks the token functions by sealing claims, verifying them and comparing the claims or the
 * error text that come back. Time is passed in as a plain number, so expiry is tested without a
 * clock. The tests cover refusals, the upload-only claims, and a body sealed by hand that
 * sign_token could not produce.
 */
#include "storage/signed_token.hpp"

#include <gtest/gtest.h>

#include "auth/jwt.hpp"

namespace norvane::server::storage {
namespace {

constexpr std::string_view kSecret = "test-secret";

// The base for all tests: a download that expires at second 1000. The upload tests change its
// purpose and add their own claims.
TokenClaims download_claims() {
  TokenClaims claims;
  claims.bucket = "drawings";
  claims.name = "p1/a.pdf";
  claims.expires_at = 1000;
  return claims;
}

TEST(SignedToken, AcceptsOnlyTheUnalteredTokenForItsObjectAndPurposeBeforeExpiry) {
  const std::string token = sign_token(kSecret, download_claims());
  // 999 is the last second at which the token holds; the "expired" case below uses 1000.
  const auto ok = verify_token(kSecret, token, TokenPurpose::download, "drawings", "p1/a.pdf", 999);
  ASSERT_TRUE(ok.claims) << ok.error;
  EXPECT_EQ(ok.claims->expires_at, 1000);

  const auto dot = token.find('.');
  TokenClaims other = download_claims();
  other.name = "p2/b.pdf";
  const std::string other_token = sign_token(kSecret, other);
  // The second object's claims with the first token's signature. Its case asks for p2/b.pdf, so
  // the claims fit the request and only the signature can fail.
  std::string swapped = other_token.substr(0, other_token.find('.')) + token.substr(dot);
  std::string flipped = token;
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';

  // The bucket is not varied; the loop passes "drawings" throughout.
  struct Case {
    const char* what;
    std::string token;
    TokenPurpose purpose;
    std::string name;
    std::int64_t now;
    const char* error;
  };
  // Apart from "expired", the cases run at second 1, so expiry cannot be the reason for a refusal.
  const Case cases[] = {
      {"expired", token, TokenPurpose::download, "p1/a.pdf", 1000, "jwt expired"},
      {"other object", token, TokenPurpose::download, "p1/b.pdf", 1,
       "token does not match this object"},
      {"other purpose", token, TokenPurpose::upload, "p1/a.pdf", 1,
       "token does not match this object"},
      {"claims swapped", swapped, TokenPurpose::download, "p2/b.pdf", 1, "invalid signature"},
      {"signature altered", flipped, TokenPurpose::download, "p1/a.pdf", 1, "invalid signature"},
      {"no dot", "abc", TokenPurpose::download, "p1/a.pdf", 1, "malformed token"},
      {"other secret", sign_token("x", download_claims()), TokenPurpose::download, "p1/a.pdf", 1,
       "invalid signature"},
  };
  // EXPECT lets the remaining cases run after a failure, and the label tells which one it was.
  for (const Case& c : cases) {
    const auto check = verify_token(kSecret, c.token, c.purpose, "drawings", c.name, c.now);
    EXPECT_FALSE(check.claims) << c.what;
    EXPECT_EQ(check.error, c.error) << c.what;
  }
}

TEST(SignedToken, UploadTokensCarryOwnerAndUpsert) {
  TokenClaims claims = download_claims();
  claims.purpose = TokenPurpose::upload;
  claims.owner = "user-1";
  claims.upsert = true;
  const std::string token = sign_token(kSecret, claims);
  const auto check = verify_token(kSecret, token, TokenPurpose::upload, "drawings", "p1/a.pdf", 5);
  ASSERT_TRUE(check.claims);
  EXPECT_EQ(check.claims->owner, "user-1");
  EXPECT_TRUE(check.claims->upsert);
  // Without a size or type the token is what it was before either existed.
  EXPECT_EQ(check.claims->max_bytes, 0u);
  EXPECT_EQ(check.claims->content_type, "");
  // Pins the exact sealed text: keys in alphabetical order, and no "s" or "t" when they are unset.
  // A new claim that is always written would fail here.
  EXPECT_EQ(token.substr(0, token.find('.')),
            auth::base64url_encode(
                R"({"b":"drawings","e":1000,"n":"p1/a.pdf","o":"user-1","p":"upload","u":true})"));
}

TEST(SignedToken, UploadTokensCarrySizeAndType) {
  TokenClaims claims = download_claims();
  claims.purpose = TokenPurpose::upload;
  // 104,857,600 bytes.
  claims.max_bytes = 100ull << 20;
  claims.content_type = "application/pdf";
  const auto check = verify_token(kSecret, sign_token(kSecret, claims), TokenPurpose::upload,
                                  "drawings", "p1/a.pdf", 5);
  ASSERT_TRUE(check.claims) << check.error;
  EXPECT_EQ(check.claims->max_bytes, 100ull << 20);
  EXPECT_EQ(check.claims->content_type, "application/pdf");

  // A sealed body whose size is not a byte count is refused, not read as no limit.
  const std::string bad = auth::base64url_encode(
      R"({"b":"drawings","e":1000,"n":"p1/a.pdf","o":"","p":"upload","s":-1,"u":false})");
  // Sealed with the right secret, so the signature passes and the refusal must come from the check
  // of the claims. TokenClaims holds an unsigned size, which is why the text is written by hand.
  const auto refused =
      verify_token(kSecret, bad + "." + auth::base64url_encode(hmac_sha256(kSecret, bad)),
                   TokenPurpose::upload, "drawings", "p1/a.pdf", 5);
  EXPECT_FALSE(refused.claims);
  EXPECT_EQ(refused.error, "malformed token");
}

}  // namespace
}  // namespace norvane::server::storage
