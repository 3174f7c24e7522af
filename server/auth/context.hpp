#pragma once
// What the auth endpoints share: settings, the database and the mailer, plus the
// request checks every endpoint makes the same way.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "app/settings.hpp"
#include "auth/caller.hpp"
#include "db/pool.hpp"
#include "http/message.hpp"
#include "mail/mailer.hpp"

namespace norvane::server::auth {

struct AuthContext {
  const Settings& settings;
  db::Pool& pool;
  mail::Mailer mailer;
};

// The JSON object of a request body, or the error answer.
std::variant<nlohmann::json, http::Response> json_body(const http::Request& request);

// The query's redirect_to, checked against the allow-list; the product web origin when absent.
std::variant<std::string, http::Response> redirect_target(const http::Request& request,
                                                          const Settings& settings);

bool plausible_email(const std::string& email);
// The weak-password answer, or nullopt when the password is acceptable.
std::optional<http::Response> weak_password(const std::string& password);

// Link in a mail: "<api>/auth/v1/verify?token=…&type=…".
std::string verify_link(const Settings& settings, const std::string& token,
                        const std::string& type);

// Handlers of the password, mail-link and user endpoints.
http::Response signup(AuthContext& context, const http::Request& request);
http::Response token(AuthContext& context, const http::Request& request);
http::Response recover(AuthContext& context, const http::Request& request);
http::Response verify_link_visit(AuthContext& context, const http::Request& request);
http::Response verify_token_hash(AuthContext& context, const http::Request& request);
http::Response get_user(AuthContext& context, const Caller& caller);
http::Response update_user(AuthContext& context, const http::Request& request,
                           const Caller& caller);
http::Response logout(AuthContext& context, const http::Request& request, const Caller& caller);
http::Response oauth_authorize(AuthContext& context, const http::Request& request);
http::Response oauth_callback(AuthContext& context, const http::Request& request);

}  // namespace norvane::server::auth
