#include "server/storage/signed_token.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

namespace norvane::server::storage {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string hmac_sha256(std::string_view secret, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

const char* purpose_name(TokenPurpose purpose) {
  return purpose == TokenPurpose::upload ? "upload" : "download";
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<std::uint8_t>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 0x3F]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3F]);
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const auto index = kAlphabet.find(c);
    if (index == std::string_view::npos) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // Leftover bits must be padding zeros, or the text was not produced by the encoder.
  if (bits >= 6 || (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::string sign_token(std::string_view secret, const TokenClaims& claims) {
  nlohmann::json body = {{"p", purpose_name(claims.purpose)},
                         {"b", claims.bucket},
                         {"n", claims.name},
                         {"e", claims.expires_at}};
  if (claims.purpose == TokenPurpose::upload) {
    body["o"] = claims.owner;
    body["u"] = claims.upsert;
  }
  const std::string encoded = base64url_encode(body.dump());
  return encoded + "." + base64url_encode(hmac_sha256(secret, encoded));
}

TokenCheck verify_token(std::string_view secret, std::string_view token, TokenPurpose purpose,
                        std::string_view bucket, std::string_view name, std::int64_t now) {
  const auto dot = token.find('.');
  if (dot == std::string_view::npos) return {std::nullopt, "malformed token"};
  const std::string_view encoded = token.substr(0, dot);
  const auto signature = base64url_decode(token.substr(dot + 1));
  const std::string expected = hmac_sha256(secret, encoded);
  if (!signature || signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    return {std::nullopt, "invalid signature"};
  }
  const auto decoded = base64url_decode(encoded);
  const nlohmann::json body =
      decoded ? nlohmann::json::parse(*decoded, nullptr, false) : nlohmann::json();
  if (!body.is_object() || !body.value("p", "").size() || !body["e"].is_number_integer()) {
    return {std::nullopt, "malformed token"};
  }
  TokenClaims claims;
  claims.purpose = body["p"] == "upload" ? TokenPurpose::upload : TokenPurpose::download;
  claims.bucket = body.value("b", "");
  claims.name = body.value("n", "");
  claims.expires_at = body["e"].get<std::int64_t>();
  claims.owner = body.value("o", "");
  claims.upsert = body.value("u", false);
  if (claims.purpose != purpose || claims.bucket != bucket || claims.name != name) {
    return {std::nullopt, "token does not match this object"};
  }
  if (claims.expires_at <= now) return {std::nullopt, "jwt expired"};
  return {std::move(claims), {}};
}

}  // namespace norvane::server::storage
