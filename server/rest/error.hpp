#pragma once
// Errors in the hosted backend's shape {code, message, details, hint} with an HTTP status.
#include <libpq-fe.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace norvane::server::rest {

struct ApiError {
  int status = 400;
  std::string code;
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> hint;

  std::string to_json() const;
};

// Raised by the stages before a statement runs; handle() turns it into the answer.
class RestError : public std::runtime_error {
 public:
  explicit RestError(ApiError error) : std::runtime_error(error.message), error_(std::move(error)) {}
  const ApiError& error() const { return error_; }

 private:
  ApiError error_;
};

// A relation, column, relationship or procedure the schema picture lacks: the picture may
// be older than the database, so the caller reloads it once and tries again.
struct MissingName : RestError {
  using RestError::RestError;
};

[[noreturn]] void fail(int status, std::string code, std::string message,
                       std::optional<std::string> details = std::nullopt,
                       std::optional<std::string> hint = std::nullopt);

// A failed statement: SQL state, RAISE message, detail and hint pass through verbatim.
ApiError from_database(const PGresult* result, const PGconn* connection, const std::string& role);

int status_for_sqlstate(const std::string& sqlstate, const std::string& role);

}  // namespace norvane::server::rest
