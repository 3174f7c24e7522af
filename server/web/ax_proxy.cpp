/*
 * Answers requests under /api/ax with JSON errors; no branch reaches a model. The checks run from
 * name to method, sign-in and body, and the first that fails decides the status. A request that
 * passes them all gets 503 for measure and analyze, and 501 for the other names.
 */
#include "web/ax_proxy.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include "http/json_body.hpp"

namespace norvane::server::web {

static http::Response ax_error(int status, const std::string& code, const std::string& message) {
  return http::json_response(status, nlohmann::json{{"error", code}, {"message", message}}.dump());
}

void register_ax_proxy(Services& services) {
  services.web.add(
      "/api/ax",
      [](const http::Request& request, const auth::Caller& caller) -> http::Response {
        // Static, so the sets are built once, at the first request, and shared by later ones.
        static const std::set<std::string> model_endpoints = {"measure", "analyze"};
        static const std::set<std::string> other_endpoints = {"qa",
                                                              "review",
                                                              "floor-suggest",
                                                              "template-analyze",
                                                              "meeting-extract",
                                                              "report-summary"};
        auto name = std::string(http::path_under(request.path, "/api/ax")).substr(1);
        // The name is tested first, so an unknown endpoint gives 404 whatever the method and
        // whoever asks.
        if (!model_endpoints.contains(name) && !other_endpoints.contains(name))
          return ax_error(404, "not_found", "No AI endpoint " + name);
        if (request.method != "POST") return ax_error(405, "method_not_allowed", "Use POST");
        if (!caller.authenticated())
          return ax_error(401, "not_signed_in",
                          "Sign in first: the AI proxy needs an access token");
        // The body is parsed only to find out whether it is JSON; the parsed value is dropped.
        if (http::parse_client_json(request.body).is_discarded())
          return ax_error(400, "bad_json", "The request body must be JSON");
        if (model_endpoints.contains(name))
          return ax_error(503, "no_model_credential",
                          "The AI proxy has no model credential configured");
        return ax_error(501, "not_available",
                        "The AI endpoint " + name + " is not available on this server yet");
      },
      http::RouteOptions{.public_route = false, .max_body = kAxMaxBody});
}

}  // namespace norvane::server::web
