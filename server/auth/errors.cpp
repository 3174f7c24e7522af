/*
 * Builds JSON error answers: auth_error writes the same code under both keys, and unavailable puts
 * the database exception's text into a 503 made by it.
 */
#include "auth/errors.hpp"

#include <nlohmann/json.hpp>

namespace norvane::server::auth {

http::Response auth_error(int status, const std::string& code, const std::string& message) {
  auto response = http::json_response(
      status, nlohmann::json{{"code", code}, {"error_code", code}, {"msg", message}}.dump());
  response.headers.set("X-Supabase-Api-Version", "2024-01-01");
  return response;
}

http::Response unavailable(const db::Unavailable& error) {
  auto response = auth_error(503, "service_unavailable", error.what());
  response.headers.set("Retry-After", std::to_string(db::kRetryAfterSeconds));
  return response;
}

}  // namespace norvane::server::auth
