/*
 * Holds the checks that auth endpoints run before doing their work. Those that can refuse hand
 * back a ready http::Response, either as the second alternative of a variant or as a set optional,
 * so a handler returns it unchanged and otherwise carries on. The rate limiters are built once
 * from the configured limits, and take_limits consults and then charges them.
 */
#include "auth/context.hpp"


#include "auth/errors.hpp"
#include "auth/redirects.hpp"
#include "auth/text_checks.hpp"
#include "http/json_body.hpp"

namespace norvane::server::auth {

// An empty body counts as an empty object, so handlers see missing fields rather than a parse
// error. Arrays, strings and other non-object JSON are refused, which lets callers look up keys
// without checking the type again.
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
  // An empty redirect_to is treated like an absent one, and the configured web origin is returned
  // without consulting the allow-list.
  if (!target || target->empty()) return settings.web_origin;
  if (!redirect_allowed(*target, settings.allowed_redirects()))
    return auth_error(400, "validation_failed",
                      "redirect_to is not an allowed address: " + *target);
  return *target;
}

static constexpr int kFreeSignInFailures = 5;
static constexpr std::chrono::seconds kLongestSignInDelay{15};

// Every limiter here shares the one window length, window_seconds; only the permitted counts
// differ.
AuthLimiters::AuthLimiters(const AuthLimits& limits)
    : sign_in_failures_by_address(
          {limits.sign_in_failures_per_address, std::chrono::seconds(limits.window_seconds)}),
      sign_in_failures_by_email_address(
          {limits.sign_in_failures_per_email, std::chrono::seconds(limits.window_seconds)}),
      sign_in_delay_by_email(kFreeSignInFailures, kLongestSignInDelay,
                             std::chrono::seconds(limits.window_seconds)),
      sign_ups_by_address(
          {limits.sign_ups_per_address, std::chrono::seconds(limits.window_seconds)}),
      sign_ups_by_email({limits.sign_ups_per_email, std::chrono::seconds(limits.window_seconds)}),
      recovers_by_address(
          {limits.recovers_per_address, std::chrono::seconds(limits.window_seconds)}),
      recovers_by_email({limits.recovers_per_email, std::chrono::seconds(limits.window_seconds)}) {}

http::Response too_many_requests(const std::string& code, const std::string& message,
                                 long long retry_after_seconds) {
  auto response = auth_error(429, code, message);
  response.headers.set("Retry-After", std::to_string(retry_after_seconds));
  return response;
}

std::optional<http::Response> take_limits(
    std::initializer_list<std::pair<RateLimiter*, const std::string*>> limits) {
  // Two passes on purpose: all limits are asked before any is recorded, so a request refused by
  // the second limit does not use up the first one's allowance.
  for (const auto& [limiter, key] : limits)
    if (auto wait = limiter->wait_for(*key))
      return too_many_requests("over_request_rate_limit", "Request rate limit reached", *wait);
  for (const auto& [limiter, key] : limits) limiter->record(*key);
  return std::nullopt;
}

bool plausible_email(const std::string& email) {
  return email.size() <= 255 && !has_hidden_characters(email) && is_mailbox(email);
}

// Searches keys as well as values, descending through nested objects and arrays. PostgreSQL's
// jsonb cannot store a NUL character, so one anywhere inside would make the later write fail.
static bool holds_nul(const nlohmann::json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (value.is_structured())
    for (const auto& [key, member] : value.items())
      if (key.find('\0') != std::string::npos || holds_nul(member)) return true;
  return false;
}

std::optional<http::Response> metadata_refusal(const nlohmann::json& metadata,
                                               const AuthLimits& limits) {
  // A limit of 0 turns the size check off. The size is that of the compact serialised JSON in
  // bytes, not of the request text.
  if (limits.metadata_max_bytes > 0 && metadata.dump().size() > limits.metadata_max_bytes)
    return auth_error(
        400, "validation_failed",
        "User metadata is larger than " + std::to_string(limits.metadata_max_bytes) + " bytes");
  for (const char* key : {"name", "full_name"}) {
    const auto found = metadata.find(key);
    // An absent or null name passes; any other non-string leaves the pointer null and the length
    // unset, and is refused below.
    if (found == metadata.end() || found->is_null()) continue;
    const auto* name = found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    const auto length = name ? code_point_count(*name) : std::nullopt;
    // The order matters: a null name always has no length, so the first test stops evaluation
    // before *length or *name is dereferenced.
    if (!length || *length > kMaxNameLength || has_hidden_characters(*name))
      return auth_error(400, "validation_failed",
                        std::string("The ") + key + " must be one line of at most " +
                            std::to_string(kMaxNameLength) + " characters");
  }
  if (holds_nul(metadata))
    return auth_error(400, "validation_failed", "User metadata cannot hold NUL characters");
  return std::nullopt;
}

std::optional<http::Response> weak_password(const std::string& password) {
  if (password.size() >= 8) return std::nullopt;
  auto response = auth_error(422, "weak_password", "Password should be at least 8 characters.");
  // Reopens the standard error body to add a field, giving "weak_password": {"reasons":
  // ["length"]} beside the usual code and message.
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
