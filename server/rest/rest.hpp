#pragma once
// The /rest/v1 table and procedure interface: one request in, one response out.
//
// The caller (server core) runs `handle` inside a transaction that already carries the
// caller's role and JWT claims, and commits only when the answer's status is below 400:
// an error answer after a statement ran (e.g. a single-object request that matched two
// rows of an update) must roll the writes back.
#include <libpq-fe.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvane::server::rest {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
// Repeated request headers are joined with ", " as HTTP allows.
using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

struct Request {
  std::string method;  // GET, HEAD, POST, PATCH, DELETE
  std::string path;    // after /rest/v1, e.g. "/sheets" or "/rpc/name"
  std::string query;   // raw, without '?'
  Headers headers;
  std::string body;
  // The caller's database role ("anon", "authenticated", "service_role"): decides
  // whether a refused privilege answers 401 or 403.
  std::string role = "anon";
  // Set for callers holding an API token: every statement is checked against its scopes.
  bool api_token = false;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The caller's API token was refused this statement by its scopes.
  bool token_scope_refused = false;
};

class SchemaCache;

Response handle(const Request& request, PGconn* in_transaction, SchemaCache& schema);

// Runs one reading statement as the caller, in a transaction of its own, and hands back its
// result, failed or not.
using PGresultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;
using RunRead = std::function<PGresultPtr(const std::string& sql,
                                          const std::vector<std::optional<std::string>>& params)>;

// A table read that needs nothing but its statement (the picture current on a connection
// that listens, no API token) is answered through `run` in one round trip; nullopt when the
// request needs `handle` and the full transaction. `idle` has no transaction open.
std::optional<Response> handle_read(const Request& request, PGconn* idle, SchemaCache& schema,
                                    const RunRead& run);

}  // namespace norvane::server::rest
