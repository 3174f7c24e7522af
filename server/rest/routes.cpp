/*
 * Registers the /rest/v1 route and joins the server's HTTP, pool and caller types to the REST
 * stages. A request is converted by to_rest, passes the guest limit if it names a guest procedure,
 * and is then answered by handle_read or, failing that, by handle inside a caller transaction.
 * Database exceptions become error answers. Refused scopes and failed guest requests are recorded
 * once the connection work is over. The handler shares one schema cache across requests.
 */
#include "rest/routes.hpp"

#include <memory>

#include "error.hpp"
#include "guest_limits.hpp"
#include "rest.hpp"
#include "schema_cache.hpp"

namespace norvane::server::rest {
namespace {

// 16 * 2^20 = 16,777,216 bytes, or 16 MiB.
constexpr std::uint64_t kMaxBody = 16ull << 20;

Request to_rest(const http::Request& request, const auth::Caller& caller) {
  Request r;
  r.method = request.method;
  // The raw path: names are percent-decoded once, by the request stage.
  std::string_view raw = request.target;
  // Without a '?' find gives npos and the whole target is kept.
  raw = raw.substr(0, raw.find('?'));
  r.path = std::string(http::path_under(raw, "/rest/v1"));
  r.query = request.query;
  for (const auto& [name, value] : request.headers) {
    // The map ignores case, so "Accept: a" followed by "accept: b" ends as one entry "a, b". The
    // request readers depend on this joined form when they split on commas.
    auto [it, fresh] = r.headers.emplace(name, value);
    if (!fresh) it->second += ", " + value;
  }
  r.body = request.body;
  r.role = caller.role;
  // The presence of the claim alone decides; its value is not looked at here.
  r.api_token = caller.claims.contains("token_id");
  return r;
}

// The agent's ledger row was written as admitted before the statement was known; the
// request's own transaction is rolled back, so the refusal is written apart from it.
void record_scope_refusal(db::Pool& pool, const auth::Caller& caller) {
  const auto activity = caller.claims.find("activity_id");
  // Callers without a textual activity_id have no ledger row to update, so nothing is written.
  if (activity == caller.claims.end() || !activity->is_string()) return;
  try {
    pool.with_connection([&](PGconn* connection) {
      db::exec(connection, "select public.record_agent_scope_refusal($1::uuid)", {activity->get<std::string>()});
    });
  } catch (const std::exception&) {
    // The refusal is the answer either way; a ledger that could not be updated keeps "accepted".
  }
}

http::Response to_http(Response response) {
  http::Response out;
  out.status = response.status;
  for (auto& [name, value] : response.headers) out.headers.add(std::move(name), std::move(value));
  out.body = std::move(response.body);
  return out;
}

}  // namespace

void register_routes(Services& services) {
  // The handler holds a copy of this shared pointer, which keeps the cache alive after
  // registration returns. The pool and the guest limits are held by reference and raw pointer, so
  // both must outlive the route.
  auto cache = std::make_shared<SchemaCache>(std::vector<std::string>{"public"});
  // Migrations ran before routes are registered: the first picture is current.
  services.pool.with_connection([&](PGconn* connection) { cache->load(connection); });
  http::RouteOptions options;
  options.max_body = kMaxBody;
  GuestLimits* guests = &shared_guest_limits(services.settings.guest_limits);
  services.api.add(
      "/rest/v1",
      [cache, guests, &pool = services.pool](const http::Request& request,
                                             const auth::Caller& caller) {
        Request rest_request = to_rest(request, caller);
        const bool guest = is_guest_procedure(rest_request.path);
        if (guest) {
          // Admission is decided before a connection is taken, so a throttled guest costs no
          // database work. A value means refusal and is the wait sent as Retry-After.
          if (auto wait = guests->admit(request.remote_address)) {
            ApiError error{429, "PT429", "Too many guest link requests; try again later",
                           std::nullopt, std::nullopt};
            auto answer = to_http(Response{
                429, {{"Content-Type", "application/json; charset=utf-8"}}, error.to_json()});
            answer.headers.set("Retry-After", std::to_string(*wait));
            return answer;
          }
        }
        Response response;
        try {
          pool.with_connection([&](PGconn* connection) {
            const auto run = [&](const std::string& sql,
                                 const std::vector<std::optional<std::string>>& params) {
              return pool.read_as_caller(connection, caller, sql, params).take();
            };
            // The fast read is tried before any transaction opens, since it expects an idle
            // connection; when it answers, the caller transaction is skipped.
            if (auto read = handle_read(rest_request, connection, *cache, run))
              return void(response = std::move(*read));
            pool.caller_transaction(connection, caller, [&](PGconn* in_transaction) {
              response = handle(rest_request, in_transaction, *cache);
              // The result decides between commit and rollback: a 201 keeps its writes, a 406
              // found after an update drops them.
              return response.status < 400;
            });
          });
        } catch (const db::Error& e) {
          // A failure at commit (deferred constraints) or of the connection is the answer.
          ApiError error{status_for_sqlstate(e.sqlstate, caller.role), e.sqlstate, e.what(),
                         e.detail.empty() ? std::nullopt : std::optional(e.detail),
                         e.hint.empty() ? std::nullopt : std::optional(e.hint)};
          // Replaces the whole response, because handle may already have stored a success when the
          // commit failed.
          response = Response{error.status, {{"Content-Type", "application/json; charset=utf-8"}}, error.to_json()};
        }
        // Runs after the block above has ended, so the record is not part of the transaction that
        // was rolled back.
        if (response.token_scope_refused) record_scope_refusal(pool, caller);
        // Counts failed guest answers against the remote address, leaving out 503. Requests
        // throttled above have already returned and are not counted here.
        if (guest && response.status >= 400 && response.status != 503)
          guests->record_failure(request.remote_address);
        auto answer = to_http(std::move(response));
        // Covers a 503 from either source: an answer built by the REST stages or one made from a
        // database exception.
        if (answer.status == 503)
          answer.headers.set("Retry-After", std::to_string(db::kRetryAfterSeconds));
        return answer;
      },
      options);
}

}  // namespace norvane::server::rest
