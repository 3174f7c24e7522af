/*
 * Builds the error answers of the REST interface. Refusals found before a statement runs go
 * through fail(), which throws a RestError; failed statements go through from_database(), which
 * copies libpq's fields and picks the HTTP status with status_for_sqlstate(). Both end as an
 * ApiError that to_json() writes out.
 */
#include "error.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

namespace norvane::server::rest {

std::string ApiError::to_json() const {
  nlohmann::json body = {{"code", code}, {"message", message}};
  // Absent details and hint are written as null, so the body has the same four keys whatever the
  // error.
  body["details"] = details ? nlohmann::json(*details) : nlohmann::json(nullptr);
  body["hint"] = hint ? nlohmann::json(*hint) : nlohmann::json(nullptr);
  // With the replace handler, invalid UTF-8 in a message becomes U+FFFD; the default handler would
  // throw while the error is being reported.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void fail(int status, std::string code, std::string message, std::optional<std::string> details,
          std::optional<std::string> hint) {
  throw RestError(ApiError{status, std::move(code), std::move(message), std::move(details), std::move(hint)});
}

// The first match wins, so exact codes stand before their class: 25006 gives 405 and 53400 gives
// 500, ahead of the rules for 25 and 53.
int status_for_sqlstate(const std::string& s, const std::string& role) {
  auto starts = [&](const char* prefix) { return s.rfind(prefix, 0) == 0; };
  if (s == "42501") return role == "anon" ? 401 : 403;
  if (s == "23503" || s == "23505") return 409;
  if (s == "25006") return 405;
  if (s == "P0001") return 400;
  if (s == "P0002") return 404;  // no_data_found: the thing asked for does not exist
  if (s == "42883" || s == "42P01") return 404;
  if (s == "53400") return 500;
  if (starts("55")) return 409;  // the object is not in the state the statement needs (a lock)
  if (starts("08") || starts("53")) return 503;
  if (starts("0L") || starts("0P") || starts("28")) return 403;
  // A PT code carries its own status: PT418 gives 418, while PT999 is out of range and PT4x9 is
  // not a number, so both give 400.
  if (starts("PT") && s.size() == 5) {
    int status = 0;
    for (char c : s.substr(2)) {
      if (c < '0' || c > '9') return 400;
      status = status * 10 + (c - '0');
    }
    return status >= 100 && status <= 599 ? status : 400;
  }
  for (const char* server_side : {"09", "25", "2D", "38", "39", "3B", "40", "54", "57", "58", "F0", "HV",
                                  "P0", "XX", "42P17"}) {
    if (starts(server_side)) return 500;
  }
  return 400;
}

ApiError from_database(const PGresult* result, const PGconn* connection, const std::string& role) {
  auto field = [&](int code) -> std::optional<std::string> {
    // The text belongs to the result, hence the copy into a string. A null result makes each field
    // absent, which leads to the connection branch below.
    const char* value = result ? PQresultErrorField(result, code) : nullptr;
    if (!value) return std::nullopt;
    return std::string(value);
  };
  ApiError error;
  error.code = field(PG_DIAG_SQLSTATE).value_or("");
  error.message = field(PG_DIAG_MESSAGE_PRIMARY).value_or("");
  error.details = field(PG_DIAG_MESSAGE_DETAIL);
  error.hint = field(PG_DIAG_MESSAGE_HINT);
  if (error.code.empty()) {
    // No SQL state: the connection itself failed. Its message names socket paths: not for clients.
    error.code = "08006";
    if (connection) std::clog << "rest: database connection failed: " << PQerrorMessage(connection);
    error.message = "The database is unavailable; try again shortly";
  }
  // The substituted 08006 falls under class 08 and so becomes 503.
  error.status = status_for_sqlstate(error.code, role);
  return error;
}

}  // namespace norvane::server::rest
