/*
 * Builds JSON error responses and chooses the one that fits a failed statement by its SQLSTATE.
 * The first matching test wins, and a code that none of them knows is logged in full while the
 * client gets only a general 500.
 */
#include "storage/errors.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

namespace norvane::server::storage {

http::Response storage_error(int status, const std::string& error, const std::string& message) {
  return http::json_response(
      status,
      nlohmann::json{{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}}
          .dump());
}

http::Response database_error(const db::Error& error) {
  if (error.sqlstate == "42501") {
    return storage_error(403, "Unauthorized", "new row violates row-level security policy");
  }
  if (error.sqlstate == "23505")
    return storage_error(409, "Duplicate", "The resource already exists");
  // rfind() from position 0 can match only at the start, so this tests the two-character class:
  // "55P03" answers 409 here and never reaches the availability check below.
  if (error.sqlstate.rfind("55", 0) == 0) return storage_error(409, "InvalidState", error.what());
  if (error.sqlstate.rfind("22", 0) == 0) return storage_error(400, "InvalidRequest", error.what());
  if (db::is_unavailable(error.sqlstate)) {
    auto response =
        storage_error(503, "ServiceUnavailable", "The database is unavailable; try again shortly");
    response.headers.set("Retry-After", std::to_string(db::kRetryAfterSeconds));
    return response;
  }
  std::clog << "storage: database error " << error.sqlstate << ": " << error.what() << '\n';
  return storage_error(500, "InternalError", "Internal server error");
}

}  // namespace norvane::server::storage
