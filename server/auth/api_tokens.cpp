/*
 * Turns a request carrying an agent's API token into a Caller, or into the HTTP error to answer
 * with. The apikey header is checked first, then the bearer token is looked up by its hash, and
 * the call is recorded in the database, which may refuse it for its address or rate. Both queries
 * run on one pooled connection.
 */
#include "auth/api_tokens.hpp"

#include "http/message.hpp"

namespace norvane::server::auth {

static constexpr std::string_view kPrefix = "nvt_";
static constexpr std::size_t kMaxLength = 128;

// Looks at the prefix only; whether the token is live is settled by the lookup in
// resolve_api_token_caller.
bool is_api_token(std::string_view bearer) { return bearer.starts_with(kPrefix); }

// The live token's row; last_used_at moves at most once a minute so busy agents write little.
// An organisation agent also answers whether the caller's address is in its allowed ranges.
static constexpr const char* kLookup = R"sql(
with live as (
  select t.id, t.owner_id, t.agent_id, array_to_json(t.scopes)::text as scopes, a.kind, a.rate_limit_per_minute,
         a.kind <> 'organization' or coalesce($2::inet <<= any (a.ip_allowlist), false) as address_allowed
    from public.api_tokens t join public.agents a on a.id = t.agent_id
   where t.token_hash = sha256(convert_to($1, 'UTF8')) and t.revoked_at is null and t.expires_at > now()
     and a.status = 'active' and (a.expires_at is null or a.expires_at > now())
), touched as (
  update public.api_tokens u set last_used_at = now() from live
   where u.id = live.id and (u.last_used_at is null or u.last_used_at < now() - interval '1 minute')
)
select id::text, owner_id::text, agent_id::text, scopes, kind, rate_limit_per_minute, address_allowed from live)sql";

// Counted in the database, so every server sharing it counts one window per agent.
static constexpr const char* kRecordCall = R"sql(
select status, retry_after_seconds, activity_id::text from public.record_agent_call($1::uuid, $2::uuid, $3::uuid, $4, $5::boolean, $6::integer))sql";

CallerResult resolve_api_token_caller(const http::Request& request, const ApiKeys& keys, db::Pool& pool) {
  auto apikey = request.headers.get("apikey");
  if (!apikey) return {std::nullopt, 401, "no_api_key", "No API key found in request"};
  // The apikey must resolve to a caller that is not signed in. A user's own token in this header
  // is refused, as identity comes from the bearer token.
  if (auto key = caller_from_token(*apikey, keys); !key.caller || key.caller->authenticated())
    return {std::nullopt, 401, "invalid_api_key", "Invalid API key"};
  const auto token = request.bearer_token().value_or("");
  std::optional<Caller> caller;
  // Status 200 stands for "not refused" until the recorded call says otherwise.
  CallerResult refused{std::nullopt, 200, {}, {}};
  // A token of 129 characters or more never reaches the database and ends in the same 401 as an
  // unknown one.
  if (token.size() <= kMaxLength)
    pool.with_connection([&](PGconn* c) {
      // The query's update runs although its final select reads only live: PostgreSQL always
      // carries out a data-modifying WITH. last_used_at can thus move even for a call refused
      // below.
      auto found = db::exec(c, kLookup, {token, request.remote_address});
      if (found.rows() != 1) return;
      const std::string owner = found.text(0, 1), agent = found.text(0, 2), token_id = found.text(0, 0);
      const bool organization = found.text(0, 4) == "organization";
      // The address verdict from the lookup is passed on, so a call from a refused address is
      // still handed to record_agent_call. The rate limit is sent only for organisation agents
      // that have one, otherwise null.
      auto call = db::exec(c, kRecordCall,
                           {owner, agent, token_id, request.method + " " + request.path, found.text(0, 6),
                            organization && !found.is_null(0, 5) ? std::optional<std::string>(found.text(0, 5)) : std::nullopt});
      const std::string status = call.text(0, 0);
      if (status == "address_refused")
        refused = {std::nullopt, 403, "agent_address_refused", "This agent may not call from this address"};
      else if (status == "rate_limited")
        refused = {std::nullopt, 429, "agent_rate_limited",
                   "Too many calls by this agent; try again in " + call.text(0, 1) + " s"};
      if (refused.status != 200) return;
      // The scopes come back as JSON text and are parsed, so the claim holds an array and not a
      // string.
      caller = Caller{"authenticated", owner,
                      nlohmann::json{{"role", "authenticated"},
                                     {"sub", owner},
                                     {"token_id", token_id},
                                     {"agent_id", agent},
                                     {"activity_id", call.text(0, 2)},
                                     {"scopes", nlohmann::json::parse(found.text(0, 3))}}};
    });
  // Has to come before the test for an empty caller, because a refused call leaves caller empty
  // too and its 403 or 429 would turn into a 401.
  if (refused.status != 200) return refused;
  if (!caller) return {std::nullopt, 401, "bad_api_token", "invalid API token: unknown, revoked or expired"};
  return {std::move(caller), 200, {}, {}};
}

}  // namespace norvane::server::auth
