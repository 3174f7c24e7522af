#pragma once
// What the auth endpoints share: settings, the database and the mailer, plus the
// request checks every endpoint makes the same way.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "app/settings.hpp"
#include "auth/caller.hpp"
#include "auth/rate_limiter.hpp"
#include "db/pool.hpp"
#include "http/message.hpp"
#include "mail/mailer.hpp"

namespace norvane::server::auth {

// Who has been asking for what lately: the abuse limits of the endpoints.
struct AuthLimiters {
  explicit AuthLimiters(const AuthLimits& limits);
  // Failed sign-ins: per address, per e-mail from one address (so guesses from elsewhere
  // never lock the owner out), and a growing delay per e-mail that slows guessing from many.
  RateLimiter sign_in_failures_by_address, sign_in_failures_by_email_address;
  GrowingDelay sign_in_delay_by_email;
  RateLimiter sign_ups_by_address, sign_ups_by_email;
  RateLimiter recovers_by_address, recovers_by_email;
};

struct AuthContext {
  AuthContext(const Settings& settings_, db::Pool& pool_)
      : settings(settings_), pool(pool_), mailer(settings_), limiters(settings_.auth_limits) {}
  const Settings& settings;
  db::Pool& pool;
  mail::Mailer mailer;
  AuthLimiters limiters;
};

// The 429 answer with its Retry-After.
http::Response too_many_requests(const std::string& code, const std::string& message,
                                 long long retry_after_seconds);
// The first limit that refuses (it is not counted), else nullopt after counting every one.
std::optional<http::Response> take_limits(
    std::initializer_list<std::pair<RateLimiter*, const std::string*>> limits);

// The JSON object of a request body, or the error answer.
std::variant<nlohmann::json, http::Response> json_body(const http::Request& request);

// The query's redirect_to, checked against the allow-list; the product web origin when absent.
std::variant<std::string, http::Response> redirect_target(const http::Request& request,
                                                          const Settings& settings);

// A well-formed address with nothing hidden in it (NUL, control or bidirectional characters).
bool plausible_email(const std::string& email);
// The refusal of user metadata that is too large or whose name is not one short line.
std::optional<http::Response> metadata_refusal(const nlohmann::json& metadata,
                                               const AuthLimits& limits);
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
