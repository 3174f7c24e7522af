/*
 * Signs and verifies compact HS256 tokens of the form header.claims.signature, each part base64url
 * without padding. Signing and verifying both run hmac_sha256 over the encoded text of the first
 * two parts, so the JSON is never re-serialised for comparison. The caller passes in the current
 * time, which keeps verification independent of the clock.
 */
#include "auth/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include "http/json_body.hpp"

namespace norvane::server::auth {

static constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  auto at = [&](std::size_t k) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(v >> shift) & 63]);
  }
  // One leftover byte gives two characters and two give three, with no "=" added. "a" is 0x61,
  // whose bits split into 24 and 16, giving "YQ"; "ab" gives "YWI".
  if (bytes.size() - i == 1) {
    unsigned v = at(i) << 16;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
  } else if (bytes.size() - i == 2) {
    unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    for (int shift : {18, 12, 6}) out.push_back(kAlphabet[(v >> shift) & 63]);
  }
  return out;
}

// Accepts both the URL-safe and the standard alphabet, and stops at the first "=".
std::optional<std::string> base64url_decode(std::string_view text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == '-' || c == '+')
      value = 62;
    else if (c == '_' || c == '/')
      value = 63;
    else if (c == '=')
      break;
    else
      return std::nullopt;
    // Old bits may shift out of the top: at most 12 low bits are still wanted. Four characters
    // take bits through 6, 4, 2 and 0, emitting a byte at each step but the first.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  if (bits >= 6) return std::nullopt;  // a lone trailing character carries no byte
  return out;
}

static std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
  return std::string(reinterpret_cast<char*>(digest), length);
}

std::string sign_jwt(const nlohmann::json& claims, std::string_view secret) {
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input = header + "." + base64url_encode(claims.dump());
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

VerifiedJwt verify_jwt(std::string_view token, std::string_view secret, long long now) {
  auto first = token.find('.');
  // Carrying npos over avoids searching from npos + 1, which would wrap to 0.
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return {std::nullopt, "token is malformed"};
  auto header_text = base64url_decode(token.substr(0, first));
  auto claims_text = base64url_decode(token.substr(first + 1, second - first - 1));
  auto signature = base64url_decode(token.substr(second + 1));
  if (!header_text || !claims_text || !signature) return {std::nullopt, "token is malformed"};
  auto header = http::parse_client_json(*header_text);
  if (!header.is_object() || header.value("alg", "") != "HS256")
    return {std::nullopt, "signing method is not HS256"};
  // The HMAC covers the received text up to the second dot, exactly as sign_jwt produced it.
  auto expected = hmac_sha256(secret, token.substr(0, second));
  if (signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0)
    return {std::nullopt, "signature is invalid"};
  // Claims are parsed only once the signature matches, so a forged token is refused before its
  // claims are read.
  auto claims = http::parse_client_json(*claims_text);
  if (!claims.is_object()) return {std::nullopt, "token is malformed"};
  auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) return {std::nullopt, "token has no expiry"};
  // The expiry second itself is already too late: exp 2000 passes at 1999 and fails at 2000.
  if (exp->get<double>() <= static_cast<double>(now)) return {std::nullopt, "token is expired"};
  return {std::move(claims), {}};
}

long long epoch_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace norvane::server::auth
