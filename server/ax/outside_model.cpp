/*
 * Sends a question's context to a configured language model as JSON and accepts the reply only in
 * the expected shape. outside_model_from checks the address when it reads the settings;
 * ask_outside_model posts to model.url as given, so models should come from there.
 */
#include "ax/outside_model.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "app/http_client.hpp"
#include "http/json_body.hpp"

namespace norvane::server::ax {

namespace {

constexpr long kModelTimeoutSeconds = 15;

}  // namespace

bool allowed_model_url(const std::string& url) { return outgoing_url_allowed(url); }

std::optional<OutsideModel> outside_model_from(const Environment& env) {
  auto url = env("NORVANE_AX_MODEL_URL").value_or("");
  if (url.empty()) return std::nullopt;
  if (!allowed_model_url(url)) {
    std::clog << "ax: NORVANE_AX_MODEL_URL must be https (or http to this machine); the outside model stays off\n";
    return std::nullopt;
  }
  return OutsideModel{url, env("NORVANE_AX_MODEL_KEY").value_or("")};
}

std::optional<ModelAnswer> ask_outside_model(const OutsideModel& model, const nlohmann::json& context) {
  // Bytes that are not valid UTF-8 become replacement characters; the default handler would throw
  // on them.
  auto response = post_json_with_bearer(model.url, model.key, context.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                        kModelTimeoutSeconds);
  if (response.status < 200 || response.status >= 300) return std::nullopt;
  auto body = http::parse_client_json(response.body);
  if (body.is_discarded() || !body.is_object() || !body.contains("answer") || !body["answer"].is_string()) return std::nullopt;
  auto answer = body["answer"].get<std::string>();
  if (answer.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  // A reply without a numeric confidence counts as 0.5, and a number out of range is pulled in:
  // 1.7 becomes 1.
  double confidence = 0.5;
  if (body.contains("confidence") && body["confidence"].is_number()) confidence = std::clamp(body["confidence"].get<double>(), 0.0, 1.0);
  return ModelAnswer{answer.substr(0, 4000), confidence};
}

}  // namespace norvane::server::ax
