#pragma once
// Personal API tokens ("nvt_…"): an outside agent calls the REST API as the token's owner,
// carrying the token, its agent and its scopes as claims. Tokens reach nothing but the REST
// API; everywhere else they fail as any unsigned bearer does.
#include <string_view>

#include "auth/caller.hpp"
#include "db/pool.hpp"

namespace norvane::server::auth {

bool is_api_token(std::string_view bearer);

// The token's owner, or 401 for an unknown, revoked or expired token or a disabled or expired
// agent. The REST pipeline then checks each statement against the token's scopes.
CallerResult resolve_api_token_caller(const http::Request& request, const ApiKeys& keys, db::Pool& pool);

}  // namespace norvane::server::auth
