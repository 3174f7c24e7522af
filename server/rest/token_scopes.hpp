#pragma once
// API tokens run a statement only when their scopes allow every table and procedure it
// touches; the scope map itself lives in the database (public.token_allows_statement).
#include <libpq-fe.h>

#include "error.hpp"
#include "plan.hpp"

namespace norvane::server::rest {

struct TokenScopeDenied : RestError {
  using RestError::RestError;
};

// Throws TokenScopeDenied (403 "token_scope_denied") when the caller's token scopes do not cover the plan.
void require_token_scopes(const Plan& plan, PGconn* in_transaction);

}  // namespace norvane::server::rest
