/*
 * Checks a plan against the scopes of an API token before it may run. It lists each relation or
 * procedure the plan names with the verb it needs, sends the list as JSON to a database function,
 * and throws TokenScopeDenied with status 403 unless the answer is true. The denial carries the
 * same list.
 */
#include "token_scopes.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace norvane::server::rest {
namespace {

void add_reads(const ReadNode& node, nlohmann::json& steps) {
  for (const auto& embed : node.embeds) {
    steps.push_back({{"target", embed.relation->name}, {"verb", "select"}});
    // Rows are matched through the junction table, so it needs read scope as well.
    if (embed.junction) steps.push_back({{"target", embed.junction->relation->name}, {"verb", "select"}});
    add_reads(embed, steps);
  }
}

nlohmann::json statement_steps(const Plan& plan) {
  auto steps = nlohmann::json::array();
  const auto step = [&](const std::string& target, const char* verb) {
    steps.push_back({{"target", target}, {"verb", verb}});
  };
  switch (plan.action) {
    case Action::call: step("rpc:" + plan.call->function->name, "execute"); break;
    case Action::read: step(plan.root.relation->name, "select"); break;
    case Action::insert:
      step(plan.root.relation->name, "insert");
      // A merge may change existing rows, so it needs both verbs.
      if (plan.write && plan.write->resolution == Resolution::merge_duplicates) step(plan.root.relation->name, "update");
      break;
    case Action::update: step(plan.root.relation->name, "update"); break;
    case Action::remove: step(plan.root.relation->name, "delete"); break;
  }
  // Runs for writes and calls too, since their answers can embed other relations.
  add_reads(plan.root, steps);
  return steps;
}

}  // namespace

void require_token_scopes(const Plan& plan, PGconn* in_transaction) {
  const std::string steps = statement_steps(plan).dump();
  const char* values[] = {steps.c_str()};
  std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexecParams(in_transaction, "select public.token_allows_statement($1::jsonb)", 1, nullptr, values, nullptr,
                   nullptr, 0),
      &PQclear);
  // Anything but a single true denies: a failed query, no row, or a null, which libpq returns as
  // an empty string.
  const bool allowed = PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1 &&
                       std::string_view(PQgetvalue(result.get(), 0, 0)) == "t";
  if (!allowed)
    throw TokenScopeDenied(ApiError{403, "token_scope_denied", "The API token's scopes do not allow this request",
                                    std::optional<std::string>(steps), std::nullopt});
}

}  // namespace norvane::server::rest
