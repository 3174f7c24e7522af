#include "auth/routes.hpp"

#include <nlohmann/json.hpp>

#include "auth/errors.hpp"

namespace norvane::server::auth {

using nlohmann::json;

static http::Response health() {
  return http::json_response(200, json{{"version", "1.0.0"}, {"name", "norvane-auth"},
                                       {"description", "Norvane authentication"}}.dump());
}

static http::Response settings_of(const Settings& s) {
  return http::json_response(
      200, json{{"external", {{"email", true}, {"phone", false}, {"google", s.google.enabled()}, {"kakao", s.kakao.enabled()}}},
                {"disable_signup", false},
                {"mailer_autoconfirm", s.auto_confirm},
                {"phone_autoconfirm", false},
                {"sms_provider", ""},
                {"saml_enabled", false}}
               .dump());
}

void register_routes(Services& services) {
  const Settings& settings = services.settings;
  services.api.add("/auth/v1", [&settings](const http::Request& request, const Caller&) -> http::Response {
    auto path = http::path_under(request.path, "/auth/v1");
    if (request.method == "GET" && path == "/health") return health();
    if (request.method == "GET" && path == "/settings") return settings_of(settings);
    return auth_error(404, "not_found", "No auth endpoint " + std::string(path));
  });
}

}  // namespace norvane::server::auth
