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

Outcome execute(PGconn* connection, const Statement& statement, const std::string& role) {
  std::vector<const char*> values;
  values.reserve(statement.params.size());
  for (const auto& p : statement.params) values.push_back(p ? p->c_str() : nullptr);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexecParams(connection, statement.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                   nullptr, nullptr, 0),
      &PQclear);
  auto status = PQresultStatus(result.get());
  Outcome outcome;
  if (statement.affected_rows_only && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
    outcome.page_total = std::atoll(PQcmdTuples(result.get()));
    return outcome;
  }
  if (status != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) {
    throw RestError(from_database(result.get(), connection, role));
  }
  if (!PQgetisnull(result.get(), 0, 0)) outcome.total = std::stoll(PQgetvalue(result.get(), 0, 0));
  outcome.page_total = std::stoll(PQgetvalue(result.get(), 0, 1));
  outcome.body = PQgetvalue(result.get(), 0, 2);
  return outcome;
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
      auto fresh = schema_cache.reload_after_miss(in_transaction);
      if (!fresh) throw;
      schema = fresh;
      plan = make_plan(api, *schema);
    }
    if (request.api_token) require_token_scopes(plan, in_transaction);
    Outcome outcome = execute(in_transaction, render(plan), request.role);
    return respond(plan, outcome);
  } catch (const RestError& e) {
    return respond_error(e.error());
  } catch (const std::exception& e) {
    return respond_error({500, "PGRST000", "Internal error while answering the request", std::nullopt, std::nullopt});
  }
}

}  // namespace

Response handle(const Request& request, PGconn* in_transaction, SchemaCache& schema_cache) {
  bool listened_now = drain_reload_notices(in_transaction, schema_cache);
  Response response = answer(request, in_transaction, schema_cache);
  // A rolled-back transaction takes its LISTEN with it.
  if (listened_now && response.status >= 400) schema_cache.forget_listening(in_transaction);
  return response;
}

}  // namespace norvane::server::rest
