#include "auth/api_tokens.hpp"

#include "http/message.hpp"

namespace norvane::server::auth {

static constexpr std::string_view kPrefix = "nvt_";
static constexpr std::size_t kMaxLength = 128;

bool is_api_token(std::string_view bearer) { return bearer.starts_with(kPrefix); }

// The live token's row; last_used_at moves at most once a minute so busy agents write little.
static constexpr const char* kLookup = R"sql(
with live as (
  select t.id, t.owner_id, t.agent_id, array_to_json(t.scopes)::text as scopes
    from public.api_tokens t join public.agents a on a.id = t.agent_id
   where t.token_hash = sha256(convert_to($1, 'UTF8')) and t.revoked_at is null and t.expires_at > now()
     and a.status = 'active' and (a.expires_at is null or a.expires_at > now())
), touched as (
  update public.api_tokens u set last_used_at = now() from live
   where u.id = live.id and (u.last_used_at is null or u.last_used_at < now() - interval '1 minute')
)
select id::text, owner_id::text, agent_id::text, scopes from live)sql";

CallerResult resolve_api_token_caller(const http::Request& request, const ApiKeys& keys, db::Pool& pool) {
  auto apikey = request.headers.get("apikey");
  if (!apikey) return {std::nullopt, 401, "no_api_key", "No API key found in request"};
  if (auto key = caller_from_token(*apikey, keys); !key.caller || key.caller->authenticated())
    return {std::nullopt, 401, "invalid_api_key", "Invalid API key"};
  const auto token = request.bearer_token().value_or("");
  std::optional<Caller> caller;
  if (token.size() <= kMaxLength)
    pool.with_connection([&](PGconn* c) {
      auto found = db::exec(c, kLookup, {token});
      if (found.rows() != 1) return;
      caller = Caller{"authenticated", found.text(0, 1),
                      nlohmann::json{{"role", "authenticated"},
                                     {"sub", found.text(0, 1)},
                                     {"token_id", found.text(0, 0)},
                                     {"agent_id", found.text(0, 2)},
                                     {"scopes", nlohmann::json::parse(found.text(0, 3))}}};
    });
  if (!caller) return {std::nullopt, 401, "bad_api_token", "invalid API token: unknown, revoked or expired"};
  return {std::move(caller), 200, {}, {}};
}

}  // namespace norvane::server::auth
