#include "auth/routes.hpp"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "auth/context.hpp"
#include "auth/errors.hpp"

namespace norvane::server::auth {

using nlohmann::json;

static http::Response health(db::Pool& pool) {
  if (!pool.reachable()) return unavailable(db::database_away());
  return http::json_response(200, json{{"version", "1.0.0"},
                                       {"name", "norvane-auth"},
                                       {"description", "Norvane authentication"}}
                                      .dump());
}

// Every endpoint's answer, with the failures that are the client's to retry turned into
// 503 and 429 in the endpoints' error shape.
static http::Response answer(const std::function<http::Response()>& endpoint) {
  try {
    return endpoint();
  } catch (const db::Unavailable& error) {
    return unavailable(error);
  } catch (const mail::TooManyMails& error) {
    return too_many_requests("over_email_send_rate_limit", "Email rate limit exceeded",
                             error.retry_after);
  }
}

static http::Response settings_of(const Settings& s) {
  return http::json_response(200, json{{"external",
                                        {{"email", true},
                                         {"phone", false},
                                         {"google", s.google.enabled()},
                                         {"kakao", s.kakao.enabled()}}},
                                       {"disable_signup", false},
                                       {"mailer_autoconfirm", s.auto_confirm},
                                       {"phone_autoconfirm", false},
                                       {"sms_provider", ""},
                                       {"saml_enabled", false}}
                                      .dump());
}

void register_routes(Services& services) {
  auto context = std::make_shared<AuthContext>(services.settings, services.pool);
  services.api.add("/auth/v1",
                   [context](const http::Request& request, const Caller& caller) -> http::Response {
                     auto path = http::path_under(request.path, "/auth/v1");
                     // HEAD answers as GET (the server sends the head only): reachability probes
                     // use it.
                     const std::string method = request.method == "HEAD" ? "GET" : request.method;
                     return answer([&]() -> http::Response {
                       if (method == "GET" && path == "/health") return health(context->pool);
                       if (method == "GET" && path == "/settings")
                         return settings_of(context->settings);
                       if (method == "POST" && path == "/signup") return signup(*context, request);
                       if (method == "POST" && path == "/token") return token(*context, request);
                       if (method == "POST" && path == "/recover")
                         return recover(*context, request);
                       if (method == "GET" && path == "/user") return get_user(*context, caller);
                       if (method == "PUT" && path == "/user")
                         return update_user(*context, request, caller);
                       if (method == "POST" && path == "/logout")
                         return logout(*context, request, caller);
                       return auth_error(404, "not_found",
                                         "No auth endpoint " + method + " " + std::string(path));
                     });
                   });
  // Browser navigations: the provider's redirect, the mail links. They carry no API key.
  http::RouteOptions navigation{.public_route = true};
  services.api.add(
      "/auth/v1/authorize",
      [context](const http::Request& request, const Caller&) {
        return answer([&] { return oauth_authorize(*context, request); });
      },
      navigation);
  services.api.add(
      "/auth/v1/callback",
      [context](const http::Request& request, const Caller&) {
        return answer([&] { return oauth_callback(*context, request); });
      },
      navigation);
  services.api.add(
      "/auth/v1/verify",
      [context](const http::Request& request, const Caller&) {
        return answer([&] {
          return request.method == "POST" ? verify_token_hash(*context, request)
                                          : verify_link_visit(*context, request);
        });
      },
      navigation);
}

}  // namespace norvane::server::auth
