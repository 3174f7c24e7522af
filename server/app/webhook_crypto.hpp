#pragma once
// Webhook secrets at rest (AES-256-GCM under the server's webhook key setting) and the
// signature each delivery carries.
#include <optional>
#include <string>
#include <string_view>

namespace norvane::server {

// nonce ‖ ciphertext ‖ tag, as lower-case hex (PostgreSQL's bytea input without the "\x").
std::string seal_webhook_secret(std::string_view key_setting, std::string_view secret);
std::optional<std::string> open_webhook_secret(std::string_view key_setting, std::string_view sealed_hex);

// "v1=" + hex HMAC-SHA256(secret, timestamp + "." + body).
std::string webhook_signature(std::string_view secret, std::string_view timestamp, std::string_view body);

// A fresh signing secret: "whsec_" and 32 random bytes, base64url.
std::string new_webhook_secret();

}  // namespace norvane::server
