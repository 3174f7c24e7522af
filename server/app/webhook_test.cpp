/*
 * Checks the address rules and the secret and signature functions without a database or a web
 * server. Hosts in the URLs are numeric, so resolving them needs no DNS.
 */
#include <gtest/gtest.h>

#include "app/webhook_crypto.hpp"
#include "app/webhook_target.hpp"

namespace norvane::server {

TEST(WebhookTarget, RefusesEveryNonPublicAddress) {
  for (const char* address : {"127.0.0.1", "10.2.3.4", "172.20.0.1", "192.168.0.9", "100.64.1.1", "169.254.169.254",
                              "224.0.0.1", "0.0.0.0", "255.255.255.255", "::1", "::", "::ffff:8.8.8.8", "fe80::1",
                              "fd00:ec2::254", "ff02::1", "64:ff9b::a00:1"})
    EXPECT_TRUE(is_non_public_address(address)) << address;
  for (const char* address : {"8.8.8.8", "1.1.1.1", "2606:4700:4700::1111"})
    EXPECT_FALSE(is_non_public_address(address)) << address;
}

TEST(WebhookTarget, AdmitsLoopbackOnlyWhenTheTestSettingSaysSo) {
  EXPECT_FALSE(check_webhook_target("http://127.0.0.1:9/hook", false).target);
  auto allowed = check_webhook_target("http://127.0.0.1:9/hook", true);
  ASSERT_TRUE(allowed.target);
  EXPECT_EQ(allowed.target->address, "127.0.0.1");
  EXPECT_EQ(allowed.target->port, 9);
  // The setting opens loopback only: a private address stays refused, and so does user info in
  // front of a loopback host.
  EXPECT_FALSE(check_webhook_target("http://10.0.0.1/hook", true).target);
  EXPECT_FALSE(check_webhook_target("https://a@127.0.0.1/hook", true).target);
}

TEST(WebhookCrypto, SealedSecretsOpenOnlyUnderTheirKeyAndUntouched) {
  const auto sealed = seal_webhook_secret("key-one", "whsec_abc");
  EXPECT_EQ(open_webhook_secret("key-one", sealed), "whsec_abc");
  EXPECT_EQ(open_webhook_secret("key-two", sealed), std::nullopt);
  auto tampered = sealed;
  // Digit 30 lies in byte 15, past the 12-byte nonce and so in the ciphertext. The replacement is
  // still valid hex, which leaves the tag check to reject it.
  tampered[30] = tampered[30] == '0' ? '1' : '0';
  EXPECT_EQ(open_webhook_secret("key-one", tampered), std::nullopt);
  EXPECT_NE(seal_webhook_secret("key-one", "whsec_abc"), sealed);  // a fresh nonce each time
}

TEST(WebhookCrypto, SignsTimestampDotBody) {
  // HMAC-SHA256("secret", "1700000000.{}"), computed independently.
  EXPECT_EQ(webhook_signature("secret", "1700000000", "{}"),
            "v1=b8569b78799ff9e3cbff0fc2d63a33a2b57f3282abd07c37ae5e8e7d79a5f163");
}

}  // namespace norvane::server
