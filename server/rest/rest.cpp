/*
 * Carries a request from parsing through planning, execution and response, turning failures into
 * error answers. handle is the full road inside the caller's transaction: it drains notices, then
 * lets answer parse, plan, check token scopes, run the statement and respond. handle_read is the
 * shorter road for plain table reads; it returns nullopt before running anything when the full
 * road is needed. Both share the schema cache and read results through outcome_of.
 */
#include "rest.hpp"

#include <cstdlib>
#include <memory>

#include "error.hpp"
#include "plan.hpp"
#include "reload_notices.hpp"
#include "request.hpp"
#include "response.hpp"
#include "schema_cache.hpp"
#include "sql.hpp"
#include "token_scopes.hpp"

namespace norvane::server::rest {

namespace {

Outcome outcome_of(const PGresult* result, const PGconn* connection, const Statement& statement,
                   const std::string& role) {
  auto status = PQresultStatus(result);
  Outcome outcome;
  // Such a statement has no summary row to read, so the count comes from the command tag; body and
  // total stay empty.
  if (statement.affected_rows_only && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
    outcome.page_total = std::atoll(PQcmdTuples(const_cast<PGresult*>(result)));
    return outcome;
  }
  // Every other statement must yield exactly one row, so a different row count is reported as a
  // database error too.
  if (status != PGRES_TUPLES_OK || PQntuples(result) != 1) {
    throw RestError(from_database(result, connection, role));
  }
  // The columns are total, page count and body, in that order. A null total means that no count is
  // available, which differs from a total of 0.
  if (!PQgetisnull(result, 0, 0)) outcome.total = std::stoll(PQgetvalue(result, 0, 0));
  outcome.page_total = std::stoll(PQgetvalue(result, 0, 1));
  outcome.body = PQgetvalue(result, 0, 2);
  return outcome;
}

Outcome execute(PGconn* connection, const Statement& statement, const std::string& role) {
  std::vector<const char*> values;
  values.reserve(statement.params.size());
  // The pointers lead into statement.params, which must stay unchanged until PQexecParams returns.
  // A null pointer sends SQL NULL.
  for (const auto& p : statement.params) values.push_back(p ? p->c_str() : nullptr);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexecParams(connection, statement.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                   nullptr, nullptr, 0),
      &PQclear);
  return outcome_of(result.get(), connection, statement, role);
}

Response internal_error() {
  return respond_error({500, "PGRST000", "Internal error while answering the request", std::nullopt, std::nullopt});
}

Response answer(const Request& request, PGconn* in_transaction, SchemaCache& schema_cache) {
  try {
    ApiRequest api = parse_request(request, schema_cache.exposed_schemas());
    std::shared_ptr<const Schema> schema;
    try {
      schema = schema_cache.current(in_transaction);
    } catch (const std::runtime_error&) {
      return respond_error({503, "PGRST002", "Could not query the database for the schema cache. Retrying.",
                            std::nullopt, std::nullopt});
    }
    Plan plan;
    try {
      plan = make_plan(api, *schema);
    } catch (const MissingName&) {
      // A name missing from the cached schema may have been created since, so planning is tried
      // once more on a fresh one. Without a fresh schema the first error goes on to the outer
      // handlers, and so does a second miss.
      auto fresh = schema_cache.reload_after_miss(in_transaction);
      if (!fresh) throw;
      schema = fresh;
      plan = make_plan(api, *schema);
    }
    // Must stay between planning and execution: the check needs the plan, and a refused statement
    // must not run.
    if (request.api_token) require_token_scopes(plan, in_transaction);
    Outcome outcome = execute(in_transaction, render(plan), request.role);
    return respond(plan, std::move(outcome));
  } catch (const TokenScopeDenied& e) {
    Response refused = respond_error(e.error());
    refused.token_scope_refused = true;
    return refused;
  } catch (const RestError& e) {
    return respond_error(e.error());
  } catch (const std::exception&) {
    return internal_error();
  }
}

}  // namespace

std::optional<Response> handle_read(const Request& request, PGconn* idle, SchemaCache& schema_cache,
                                    const RunRead& run) {
  if ((request.method != "GET" && request.method != "HEAD") || request.api_token) return std::nullopt;
  // Draining comes before the readiness check so that a notice already received can mark the cache
  // stale in time.
  drain_received_notices(idle, schema_cache);
  if (!schema_cache.ready_on(idle)) return std::nullopt;
  Plan plan;
  Statement statement;
  try {
    ApiRequest api = parse_request(request, schema_cache.exposed_schemas());
    plan = make_plan(api, *schema_cache.current(idle));
    if (plan.action != Action::read) return std::nullopt;
    statement = render(plan);
  } catch (const MissingName&) {
    return std::nullopt;  // the full road reloads the picture once
  } catch (const RestError& e) {
    return respond_error(e.error());
  } catch (const std::exception&) {
    return internal_error();
  }
  // From here on an answer is returned, never nullopt, so the statement is not repeated through
  // handle. An exception thrown by run itself passes to the caller.
  PGresultPtr result = run(statement.sql, statement.params);
  try {
    return respond(plan, outcome_of(result.get(), idle, statement, request.role));
  } catch (const RestError& e) {
    return respond_error(e.error());
  } catch (const std::exception&) {
    return internal_error();
  }
}

Response handle(const Request& request, PGconn* in_transaction, SchemaCache& schema_cache) {
  // Draining first lets a waiting reload notice take effect for this very request.
  bool listened_now = drain_reload_notices(in_transaction, schema_cache);
  Response response = answer(request, in_transaction, schema_cache);
  // A rolled-back transaction takes its LISTEN with it.
  if (listened_now && response.status >= 400) schema_cache.forget_listening(in_transaction);
  return response;
}

}  // namespace norvane::server::rest
