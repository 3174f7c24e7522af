/*
 * Seals the claims of a signed URL into a text token and checks such tokens again. Signing writes
 * the claims as JSON, encodes them and adds an HMAC over the encoded text. Checking goes the other
 * way and trusts no claim before the HMAC matches; only then are purpose, object and expiry
 * compared with the request. Both sides need the same secret.
 */
#include "storage/signed_token.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include "auth/jwt.hpp"
#include "http/json_body.hpp"

namespace norvane::server::storage {
namespace {

using auth::base64url_decode;
using auth::base64url_encode;

const char* purpose_name(TokenPurpose purpose) {
  return purpose == TokenPurpose::upload ? "upload" : "download";
}

}  // namespace

// Returns the 32 raw digest bytes, not hex, so the string may contain zero bytes.
std::string hmac_sha256(std::string_view secret, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// The fixed label gives signed URLs a key of their own. Changing the label or the secret voids all
// URLs already handed out.
std::string signed_url_key(std::string_view jwt_secret) {
  return hmac_sha256(jwt_secret, "norvane storage signed urls");
}

std::string sign_token(std::string_view secret, const TokenClaims& claims) {
  nlohmann::json body = {{"p", purpose_name(claims.purpose)},
                         {"b", claims.bucket},
                         {"n", claims.name},
                         {"e", claims.expires_at}};
  // A download token leaves out owner and upsert even if the claims have them set.
  if (claims.purpose == TokenPurpose::upload) {
    body["o"] = claims.owner;
    body["u"] = claims.upsert;
    // Written only when set, so tokens without them stay as they were.
    if (claims.max_bytes > 0) body["s"] = claims.max_bytes;
    if (!claims.content_type.empty()) body["t"] = claims.content_type;
  }
  const std::string encoded = base64url_encode(body.dump());
  // The HMAC covers the encoded text, so checking never has to rebuild the JSON byte for byte.
  return encoded + "." + base64url_encode(hmac_sha256(secret, encoded));
}

TokenCheck verify_token(std::string_view secret, std::string_view token, TokenPurpose purpose,
                        std::string_view bucket, std::string_view name, std::int64_t now) {
  // The base64url alphabet has no dot, so the first one is the separator.
  const auto dot = token.find('.');
  if (dot == std::string_view::npos) return {std::nullopt, "malformed token"};
  const std::string_view encoded = token.substr(0, dot);
  const auto signature = base64url_decode(token.substr(dot + 1));
  const std::string expected = hmac_sha256(secret, encoded);
  // Sizes are compared first because CRYPTO_memcmp reads that many bytes from both sides. It takes
  // equally long wherever they differ.
  if (!signature || signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    return {std::nullopt, "invalid signature"};
  }
  const auto decoded = base64url_decode(encoded);
  const nlohmann::json body =
      decoded ? http::parse_client_json(*decoded) : nlohmann::json();
  // The size must be unsigned: -1 read as a uint64 would become an enormous limit.
  if (!body.is_object() || !body.value("p", "").size() || !body["e"].is_number_integer() ||
      (body.contains("s") && !body["s"].is_number_unsigned()) ||
      (body.contains("t") && !body["t"].is_string())) {
    return {std::nullopt, "malformed token"};
  }
  TokenClaims claims;
  claims.purpose = body["p"] == "upload" ? TokenPurpose::upload : TokenPurpose::download;
  claims.bucket = body.value("b", "");
  claims.name = body.value("n", "");
  claims.expires_at = body["e"].get<std::int64_t>();
  claims.owner = body.value("o", "");
  claims.upsert = body.value("u", false);
  claims.max_bytes = body.value("s", std::uint64_t{0});
  claims.content_type = body.value("t", "");
  if (claims.purpose != purpose || claims.bucket != bucket || claims.name != name) {
    return {std::nullopt, "token does not match this object"};
  }
  // The expiry second itself is already too late.
  if (claims.expires_at <= now) return {std::nullopt, "jwt expired"};
  return {std::move(claims), {}};
}

}  // namespace norvane::server::storage
