/*
 * Creates a webhook subscription for a signed-in user and hands back its signing secret. The
 * handler checks sign-in, method and the operation header, then create_subscription validates the
 * body, the server key and the target address before it makes a secret. The database receives the
 * sealed form, the caller the plain one. SQL errors that the caller can act on become 403 or 400,
 * and the rest are thrown on.
 */
#include "functions/outbox_dispatch.hpp"

#include <nlohmann/json.hpp>

#include "app/webhook_crypto.hpp"
#include "app/webhook_target.hpp"
#include "db/pool.hpp"
#include "http/json_body.hpp"

namespace norvane::server::functions {

using nlohmann::json;

namespace {

// Missing, not a string and empty all give nullopt, so the caller needs a single test for a
// required field.
std::optional<std::string> text_field(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// {a,b} for PostgreSQL, each element quoted.
std::optional<std::string> text_array(const json& body, const char* key) {
  auto it = body.find(key);
  // Between 1 and 32 entries are accepted; an empty list is refused like a missing one.
  if (it == body.end() || !it->is_array() || it->empty() || it->size() > 32) return std::nullopt;
  std::string out = "{";
  for (const auto& item : *it) {
    if (!item.is_string()) return std::nullopt;
    const auto value = item.get<std::string>();
    // Characters with a meaning in an array literal are refused, so the quoting below needs no
    // escaping. One bad entry rejects the whole list.
    if (value.size() > 80 || value.find_first_of("\"\\{},") != std::string::npos) return std::nullopt;
    // The opening brace makes the size 1, so a comma is added from the second entry on: a and b
    // give {"a","b"}.
    if (out.size() > 1) out += ',';
    out += '"' + value + '"';
  }
  return out + "}";
}

http::Response create_subscription(Services& services, const http::Request& request, const auth::Caller& caller) {
  auto body = http::parse_client_json(request.body);
  if (body.is_discarded() || !body.is_object()) return function_error(400, "bad_body", "The body must be a JSON object");
  auto project = text_field(body, "project_id"), agent = text_field(body, "agent_id"),
       credential = text_field(body, "credential_id"), url = text_field(body, "url"),
       expires = text_field(body, "expires_at");
  auto verbs = text_array(body, "verb_filters");
  if (!project || !agent || !credential || !url || !expires || !verbs)
    return function_error(400, "bad_body",
                          "project_id, agent_id, credential_id, url, verb_filters and expires_at are required");
  const auto& webhooks = services.settings.webhooks;
  // Checked before a secret is made, so a missing or short key ends in a 503 and nothing is
  // stored.
  if (webhooks.secret_key.size() < 32)
    return function_error(503, "not_configured", "NORVANE_WEBHOOK_SECRET_KEY is not set");
  auto target = check_webhook_target(*url, webhooks.allow_loopback);
  if (!target.target) return function_error(400, "url_refused", "The webhook address is refused: " + target.error);
  const std::string secret = new_webhook_secret();
  // The \x prefix marks PostgreSQL's hex input format for the bytea parameter $8.
  const std::string sealed = "\\x" + seal_webhook_secret(webhooks.secret_key, secret);
  std::string id;
  try {
    // Runs as the owner, not as the caller, so the SQL function learns who is asking only from $1.
    // Passing the caller's id there is essential.
    services.pool.with_owner_transaction([&](PGconn* c) {
      auto row = db::exec(c,
                          "select public.create_event_subscription_for($1::uuid, $2::uuid, $3::uuid, $4::uuid, $5, "
                          "$6::text[], $7::timestamptz, $8::bytea)::text",
                          {caller.user_id, *project, *agent, *credential, *url, *verbs, *expires, sealed});
      id = row.text(0, 0);
      return true;
    });
  } catch (const db::Unavailable&) {
    // Must stand before the db::Error handler; add_function answers it with a 503 and Retry-After.
    throw;
  } catch (const db::Error& error) {
    // 42501 is a missing privilege and 23503 a broken foreign key; both get the same answer.
    if (error.sqlstate == "42501" || error.sqlstate == "23503")
      return function_error(403, "not_usable", "The agent, its credential or the project cannot carry a subscription");
    // Invalid input values: 22P02 is for instance a project_id that is no uuid, 22007 and 22008 a
    // malformed or out-of-range expires_at.
    if (error.sqlstate == "22023" || error.sqlstate == "22P02" || error.sqlstate == "22007" || error.sqlstate == "22008")
      return function_error(400, "bad_body", error.what());
    throw;
  }
  // The plain secret leaves the server here; the insert above was given only its sealed form.
  return http::json_response(200, json{{"subscription_id", id}, {"secret", secret}}.dump());
}

}  // namespace

Function outbox_dispatch(Services& services) {
  return {"outbox-dispatch", [&services](const http::Request& request, const auth::Caller& caller) -> http::Response {
            if (!caller.authenticated()) return function_error(401, "not_signed_in", "Sign in first");
            if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
            const auto operation = request.headers.get("x-norvane-operation").value_or("");
            if (operation != "create-subscription")
              return function_error(400, "unknown_operation", "Unknown x-norvane-operation");
            return create_subscription(services, request, caller);
          }};
}

}  // namespace norvane::server::functions
