#pragma once
// Accounts and sessions in the database. Every function runs inside the caller's owner
// transaction, so a failure leaves nothing half-written.
#include <libpq-fe.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/settings.hpp"

namespace norvane::server::auth {

// The user record as the client reads it, or null when there is none.
nlohmann::json user_json(PGconn* connection, const std::string& user_id);

// Creates a session with its first refresh token; the answer the token grants return.
nlohmann::json start_session(PGconn* connection, const Settings& settings,
                             const std::string& user_id, const std::string& method);

struct Refreshed {
  nlohmann::json session;  // null unless refreshed
  std::string error_code;  // "refresh_token_not_found" | "refresh_token_already_used"
};
// Rotates a refresh token. A token that was already rotated revokes its whole session.
Refreshed refresh_session(PGconn* connection, const Settings& settings,
                          const std::string& refresh_token);

bool session_exists(PGconn* connection, const std::string& session_id);

// "#access_token=…&type=signup": how a redirect hands a session to the page.
std::string session_fragment(const nlohmann::json& session, const std::string& type);

// A one-time token for a mail link or an OAuth state; returns the raw token.
std::string create_one_time_token(PGconn* connection, const std::string& kind,
                                  const std::optional<std::string>& user_id,
                                  const std::string& redirect_to, const std::string& provider,
                                  int valid_minutes);

struct OneTimeToken {
  std::string user_id, redirect_to, provider;
};
// Spends a token (single use, unexpired) by its hash; nullopt when it cannot be spent.
std::optional<OneTimeToken> spend_one_time_token(PGconn* connection, const std::string& token_hash,
                                                 const std::string& kind);

}  // namespace norvane::server::auth
