#pragma once
// Who is calling: derived from the apikey header and the Bearer token.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace norvane::server::http {
struct Request;
}

namespace norvane::server::auth {

struct Caller {
  std::string role;     // "anon" | "authenticated" | "service_role"
  std::string user_id;  // empty unless authenticated
  nlohmann::json claims = nlohmann::json::object();

  bool authenticated() const { return role == "authenticated" && !user_id.empty(); }
  bool service() const { return role == "service_role"; }
  std::string session_id() const;
  static Caller anon();
};

struct ApiKeys {
  std::string publishable_key;
  std::string service_key;
  std::string jwt_secret;
};

struct CallerResult {
  std::optional<Caller> caller;
  int status = 401;
  std::string error_code;  // "no_api_key", "bad_jwt"
  std::string message;
};

// A Bearer token: one of the two keys or a signed access token.
CallerResult caller_from_token(std::string_view token, const ApiKeys& keys);

// API requests: the apikey must be one of ours; the Bearer token, when present, decides.
CallerResult resolve_api_caller(const http::Request& request, const ApiKeys& keys);

// Web-origin requests: no API key; a Bearer access token, when present, must be valid.
CallerResult resolve_bearer_caller(const http::Request& request, const ApiKeys& keys);

}  // namespace norvane::server::auth
