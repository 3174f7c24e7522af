/*
 * Mounts server functions on the router below /functions/v1/ and gives them a common error format.
 * add_function wraps a handler so that a database outage and an exhausted mail limit become
 * answers with Retry-After, which lets handlers simply throw these two. register_routes adds the
 * fallback for unknown names and then the functions themselves.
 */
#include "functions/registry.hpp"

#include <nlohmann/json.hpp>

#include "db/pool.hpp"
#include "functions/error_ingest.hpp"
#include "functions/ga4_traffic.hpp"
#include "functions/kma_weather.hpp"
#include "functions/outbox_dispatch.hpp"
#include "functions/welcome_email.hpp"
#include "mail/mailer.hpp"

namespace norvane::server::functions {

// The code is sent twice, as error and as code, so clients may read either key.
http::Response function_error(int status, const std::string& code, const std::string& message) {
  return http::json_response(
      status, nlohmann::json{{"error", code}, {"code", code}, {"message", message}}.dump());
}

void add_function(Services& services, Function function) {
  services.api.add(
      "/functions/v1/" + function.name,
      [handler = std::move(function.handler)](const http::Request& request,
                                              const auth::Caller& caller) {
        // Other exceptions are not caught here and pass on to the router.
        try {
          return handler(request, caller);
        } catch (const db::Unavailable& error) {
          auto refused = function_error(503, "service_unavailable", error.what());
          refused.headers.set("Retry-After", std::to_string(db::kRetryAfterSeconds));
          return refused;
        } catch (const mail::TooManyMails& error) {
          auto refused = function_error(429, "too_many_mails", "Too many mails to this address");
          refused.headers.set("Retry-After", std::to_string(error.retry_after));
          return refused;
        }
      },
      http::RouteOptions{.public_route = false, .max_body = function.max_body});
}

void register_routes(Services& services) {
  services.api.add("/functions/v1", [](const http::Request& request, const auth::Caller&) {
    auto name = std::string(http::path_under(request.path, "/functions/v1")).substr(1);
    // Cuts at the next slash, so a request for /functions/v1/foo/bar reports "foo".
    return function_error(404, "not_found",
                          "Function not found: " + name.substr(0, name.find('/')));
  });
  add_function(services, error_ingest(services));
  add_function(services, welcome_email(services));
  add_function(services, kma_weather(services));
  add_function(services, outbox_dispatch(services));
  add_function(services, ga4_traffic(services));
}

}  // namespace norvane::server::functions
