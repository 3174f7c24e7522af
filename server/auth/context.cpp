#include "auth/context.hpp"

#include <regex>

#include "auth/errors.hpp"
#include "auth/redirects.hpp"
#include "http/json_body.hpp"

namespace norvane::server::auth {

std::variant<nlohmann::json, http::Response> json_body(const http::Request& request) {
  if (request.body.empty()) return nlohmann::json::object();
  auto body = http::parse_client_json(request.body);
  if (body.is_discarded())
    return auth_error(400, "bad_json", "Could not parse request body as JSON");
  if (!body.is_object()) return auth_error(400, "bad_json", "Request body must be a JSON object");
  return body;
}

std::variant<std::string, http::Response> redirect_target(const http::Request& request,
                                                          const Settings& settings) {
  auto target = request.query_param("redirect_to");
  if (!target || target->empty()) return settings.web_origin;
  if (!redirect_allowed(*target, settings.allowed_redirects()))
    return auth_error(400, "validation_failed",
                      "redirect_to is not an allowed address: " + *target);
  return *target;
}

bool plausible_email(const std::string& email) {
  static const std::regex pattern(R"([^@\s]+@[^@\s]+\.[^@\s]+)");
  return email.size() <= 255 && std::regex_match(email, pattern);
}

std::optional<http::Response> weak_password(const std::string& password) {
  if (password.size() >= 8) return std::nullopt;
  auto response = auth_error(422, "weak_password", "Password should be at least 8 characters.");
  auto body = nlohmann::json::parse(response.body);
  body["weak_password"] = {{"reasons", {"length"}}};
  response.body = body.dump();
  return response;
}

std::string verify_link(const Settings& settings, const std::string& token,
                        const std::string& type) {
  return settings.public_api_url + "/auth/v1/verify?" +
         http::build_query({{"token", token}, {"type", type}});
}

}  // namespace norvane::server::auth
