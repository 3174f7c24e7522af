#pragma once
// HS256 access tokens.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::server::auth {

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

std::string sign_jwt(const nlohmann::json& claims, std::string_view secret);

struct VerifiedJwt {
  std::optional<nlohmann::json> claims;  // set when the token is valid
  std::string error;                     // why it is not
};

// Checks algorithm, signature and expiry (now in epoch seconds).
VerifiedJwt verify_jwt(std::string_view token, std::string_view secret, long long now);

long long epoch_seconds();

}  // namespace norvane::server::auth
