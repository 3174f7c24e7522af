/*
 * Turns a request's credentials into a Caller or a 401. caller_from_token is the shared core: it
 * tries the two configured keys first, then treats the text as a signed JWT and takes role and
 * user id from its claims. The two resolvers differ in what they demand before reaching it.
 */
#include "auth/caller.hpp"

#include <openssl/crypto.h>

#include "auth/jwt.hpp"
#include "http/message.hpp"

namespace norvane::server::auth {

std::string Caller::session_id() const {
  auto it = claims.find("session_id");
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

Caller Caller::anon() { return {"anon", {}, nlohmann::json{{"role", "anon"}}}; }

// An empty configured key matches nothing, so an unset key cannot grant its role to an empty
// token. The size test must come first because CRYPTO_memcmp reads the same number of bytes from
// both sides.
static bool same_secret(std::string_view a, std::string_view b) {
  return !b.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

static CallerResult refused(std::string code, std::string message) {
  return {std::nullopt, 401, std::move(code), std::move(message)};
}

CallerResult caller_from_token(std::string_view token, const ApiKeys& keys) {
  if (same_secret(token, keys.publishable_key)) return {Caller::anon(), 200, {}, {}};
  if (same_secret(token, keys.service_key))
    return {Caller{"service_role", {}, nlohmann::json{{"role", "service_role"}}}, 200, {}, {}};
  auto verified = verify_jwt(token, keys.jwt_secret, epoch_seconds());
  if (!verified.claims) return refused("bad_jwt", "invalid JWT: " + verified.error);
  auto& claims = *verified.claims;
  auto role = claims.value("role", std::string{});
  // A missing or non-string sub becomes empty, which the authenticated branch below refuses.
  auto sub = claims.contains("sub") && claims["sub"].is_string() ? claims["sub"].get<std::string>()
                                                                 : std::string{};
  // Only the three API roles may ever be assumed, whatever a signed token says.
  if (role == "authenticated" && !sub.empty()) return {Caller{role, sub, claims}, 200, {}, {}};
  if (role == "anon" || role == "service_role") return {Caller{role, {}, claims}, 200, {}, {}};
  return refused("bad_jwt", "invalid JWT: role is not allowed");
}

CallerResult resolve_api_caller(const http::Request& request, const ApiKeys& keys) {
  auto apikey = request.headers.get("apikey");
  if (!apikey) return refused("no_api_key", "No API key found in request");
  if (!same_secret(*apikey, keys.publishable_key) && !same_secret(*apikey, keys.service_key))
    return refused("invalid_api_key", "Invalid API key");
  auto bearer = request.bearer_token();
  // Without a Bearer token the apikey itself is resolved, giving anon or service_role.
  return caller_from_token(bearer ? *bearer : *apikey, keys);
}

CallerResult resolve_bearer_caller(const http::Request& request, const ApiKeys& keys) {
  auto bearer = request.bearer_token();
  if (!bearer) return {Caller::anon(), 200, {}, {}};
  // Verifying as a JWT first keeps the plain keys, which caller_from_token would accept, from
  // working as a Bearer here.
  auto verified = verify_jwt(*bearer, keys.jwt_secret, epoch_seconds());
  if (!verified.claims) return refused("bad_jwt", "invalid JWT: " + verified.error);
  return caller_from_token(*bearer, keys);
}

}  // namespace norvane::server::auth
