#pragma once
// Tokens of signed URLs: what may be done to which object until when, sealed with
// HMAC-SHA256 under a server secret. "claims.signature", both base64url.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::server::storage {

enum class TokenPurpose { download, upload };

struct TokenClaims {
  TokenPurpose purpose = TokenPurpose::download;
  std::string bucket;
  std::string name;
  std::int64_t expires_at = 0;  // unix seconds
  std::string owner;            // upload: the user the object will belong to
  bool upsert = false;          // upload: may replace an existing object
  // upload: the most bytes the object may have (0: only the route's limit), and the one media
  // type it may be (empty: any), which its first bytes must match as well.
  std::uint64_t max_bytes = 0;
  std::string content_type;
};

std::string hmac_sha256(std::string_view key, std::string_view message);

// The key signed URLs are sealed with, derived from the server's signing secret.
std::string signed_url_key(std::string_view jwt_secret);

std::string sign_token(std::string_view secret, const TokenClaims& claims);

struct TokenCheck {
  std::optional<TokenClaims> claims;
  std::string error;  // "invalid signature", "jwt expired", ...
};

// Accepts the token only for that purpose and object, unaltered and not yet expired.
TokenCheck verify_token(std::string_view secret, std::string_view token, TokenPurpose purpose,
                        std::string_view bucket, std::string_view name, std::int64_t now);

}  // namespace norvane::server::storage
