/*
 * Exercises token signing, verification and base64url, then the mapping from keys and tokens to
 * roles. The JWT cases pass a fixed "now", so their results do not depend on the clock; the caller
 * cases need real time because caller_from_token reads it itself.
 */
#include "auth/jwt.hpp"

#include <gtest/gtest.h>

#include "auth/caller.hpp"

namespace norvane::server::auth {
namespace {

const std::string kSecret = "a-test-secret-that-is-long-enough-for-hs256";

nlohmann::json claims_until(long long exp) {
  return {{"sub", "5d1c7c62-6f1d-4c55-9a41-6a3c5f0b2b10"}, {"role", "authenticated"}, {"exp", exp}};
}

TEST(Jwt, SignedTokenVerifiesAndKeepsItsClaims) {
  auto token = sign_jwt(claims_until(2000), kSecret);
  auto verified = verify_jwt(token, kSecret, 1000);
  ASSERT_TRUE(verified.claims) << verified.error;
  EXPECT_EQ((*verified.claims)["sub"], "5d1c7c62-6f1d-4c55-9a41-6a3c5f0b2b10");
}

TEST(Jwt, RefusesExpiredAlteredForeignAndUnsignedTokens) {
  auto token = sign_jwt(claims_until(2000), kSecret);
  auto dot = token.find('.');
  // Keeps the original header and signature and swaps only the claims, so the signature check is
  // what must catch it.
  auto altered_claims = token.substr(0, dot + 1) +
                        base64url_encode(R"({"sub":"x","role":"service_role","exp":2000})") +
                        token.substr(token.rfind('.'));
  // Ends in a dot, so the third part is present but empty. It decodes to an empty signature, and
  // the refusal therefore comes from the algorithm check rather than from the malformed one.
  auto unsigned_token = base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." +
                        base64url_encode(claims_until(2000).dump()) + ".";
  struct Case {
    const char* name;
    std::string token;
    std::string secret;
    long long now;
    const char* error;
  } cases[] = {
      {"expired", token, kSecret, 2000, "token is expired"},
      {"altered claims", altered_claims, kSecret, 1000, "signature is invalid"},
      {"wrong secret", token, kSecret + "x", 1000, "signature is invalid"},
      {"alg none", unsigned_token, kSecret, 1000, "signing method is not HS256"},
      {"garbage", "not-a-token", kSecret, 1000, "token is malformed"},
  };
  // Comparing the message as well proves that each token fails for its intended reason.
  for (const auto& c : cases) {
    auto verified = verify_jwt(c.token, c.secret, c.now);
    EXPECT_FALSE(verified.claims) << c.name;
    EXPECT_EQ(verified.error, c.error) << c.name;
  }
}

TEST(Jwt, Base64UrlRoundTripsEveryTailLength) {
  // Lengths 0 to 4 cover each remainder modulo 3. The last string needs its explicit length
  // because it contains a NUL.
  for (const std::string& text :
       std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\xff\x00\xfe", 3)})
    EXPECT_EQ(base64url_decode(base64url_encode(text)), text);
  EXPECT_FALSE(base64url_decode("a"));
  EXPECT_FALSE(base64url_decode("ab$c"));
}

TEST(Caller, KeysAndTokensMapToTheirRoles) {
  ApiKeys keys{"sb_publishable_key", "sb_secret_key", kSecret};
  EXPECT_EQ(caller_from_token("sb_publishable_key", keys).caller->role, "anon");
  EXPECT_EQ(caller_from_token("sb_secret_key", keys).caller->role, "service_role");
  // Expires 60 seconds ahead of the real clock, leaving room for a slow run.
  auto user = caller_from_token(sign_jwt(claims_until(epoch_seconds() + 60), kSecret), keys);
  ASSERT_TRUE(user.caller);
  EXPECT_TRUE(user.caller->authenticated());
  // A validly signed token may still only name one of the API roles.
  auto claims = claims_until(epoch_seconds() + 60);
  claims["role"] = "postgres";
  EXPECT_FALSE(caller_from_token(sign_jwt(claims, kSecret), keys).caller);
}

}  // namespace
}  // namespace norvane::server::auth
