/*
 * Answers operators with a traffic report read from the Google Analytics Data API. The handler
 * checks method, sign-in and operator status before it says anything about the configuration. It
 * then signs a service-account assertion, trades it for an access token, and runs six reports one
 * after another with that token. A nullopt at any of these steps ends the chain and becomes one
 * generic error, so a report is either complete or absent.
 */
#include "functions/ga4_traffic.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/http_client.hpp"
#include "auth/jwt.hpp"
#include "db/pool.hpp"
#include "functions/kma_weather.hpp"
#include "http/json_body.hpp"
#include "http/message.hpp"

namespace norvane::server::functions {

using nlohmann::json;

namespace {

// Applies to each call. One request makes up to seven in sequence, the token and six reports, so
// slow upstreams can add up to about 70 seconds.
constexpr long kUpstreamTimeoutSeconds = 10;
constexpr const char* kScope = "https://www.googleapis.com/auth/analytics.readonly";
constexpr const char* kUnavailable = "the traffic report is unavailable right now";

// Signs input with the PEM private key using RSA and SHA-256, and returns the raw signature bytes;
// the caller encodes them. An unreadable key or a failed signing step gives nullopt.
std::optional<std::string> rs256(const std::string& pem, const std::string& input) {
  // The BIO reads pem's own buffer without copying it, so pem must stay alive and unchanged while
  // bio is in use.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return std::nullopt;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
    return std::nullopt;
  const auto* data = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t length = 0;
  // With a null buffer this call only reports the largest size a signature can take. The second
  // call signs and sets the real length, hence the resize afterwards.
  if (EVP_DigestSign(context.get(), nullptr, &length, data, input.size()) != 1) return std::nullopt;
  std::string signature(length, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                     input.size()) != 1)
    return std::nullopt;
  signature.resize(length);
  return signature;
}

int range_days(const std::string& range) { return range == "7d" ? 7 : range == "90d" ? 90 : 28; }

// The API sends metric values as strings, so both forms are read. Text that is no number gives 0,
// and so do infinity and NaN, which JSON cannot hold.
double number(const json& value) {
  double parsed = 0;
  if (value.is_number()) parsed = value.get<double>();
  else if (value.is_string()) parsed = std::strtod(value.get<std::string>().c_str(), nullptr);
  return std::isfinite(parsed) ? parsed : 0;
}

std::string text(const json& value) { return value.is_string() ? value.get<std::string>() : std::string{}; }

// One report's rows as [dimension texts..., metric numbers...].
struct Row {
  // Values keep the order in which the request named them; later code picks them by position, so
  // request and reader must change together.
  std::vector<std::string> dimensions;
  std::vector<double> metrics;
};

class ReportApi {
 public:
  // Keeps a reference to the settings but owns the token; the settings must outlive this object.
  ReportApi(const TrafficSettings& settings, std::string token) : settings_(settings), token_(std::move(token)) {}

  std::optional<std::vector<Row>> run(const json& request) const {
    // The property id is percent-encoded so that it stays one path segment.
    auto url = settings_.report_url + "/properties/" + http::percent_encode(settings_.property_id) + ":runReport";
    auto answer = post_json_with_bearer(url, token_, request.dump(), kUpstreamTimeoutSeconds);
    if (answer.status != 200) return std::nullopt;
    auto body = http::parse_client_json(answer.body);
    if (!body.is_object()) return std::nullopt;
    // An answer without rows is a success with an empty list, while nullopt means the call failed.
    // read_report stops only on the latter.
    std::vector<Row> rows;
    for (const auto& row : body.value("rows", json::array())) {
      Row parsed;
      for (const auto& d : row.value("dimensionValues", json::array())) parsed.dimensions.push_back(text(d.value("value", json())));
      for (const auto& m : row.value("metricValues", json::array())) parsed.metrics.push_back(number(m.value("value", json())));
      rows.push_back(std::move(parsed));
    }
    return rows;
  }

 private:
  const TrafficSettings& settings_;
  std::string token_;
};

// Shared by the request and by summary_of, which matches names to values by index; the order here
// therefore fixes both.
const std::vector<std::string> kSummaryMetrics = {"activeUsers", "sessions", "screenPageViews",
                                                  "newUsers", "averageSessionDuration", "bounceRate"};

// Builds the body of one report. Without a dimension the result is a single total; with one,
// by_value puts the largest first metric on top, and otherwise rows follow the dimension itself,
// which for dates is chronological. metrics must not be empty when by_value is set.
json metrics_request(const std::string& from, const std::string& to, const std::vector<std::string>& metrics,
                     const std::string& dimension = {}, bool by_value = false, int limit = 0) {
  json request{{"dateRanges", json::array({{{"startDate", from}, {"endDate", to}}})}, {"metrics", json::array()}};
  for (const auto& m : metrics) request["metrics"].push_back({{"name", m}});
  if (!dimension.empty()) {
    request["dimensions"] = json::array({{{"name", dimension}}});
    request["orderBys"] = by_value ? json::array({{{"metric", {{"metricName", metrics.front()}}}, {"desc", true}}})
                                   : json::array({{{"dimension", {{"dimensionName", dimension}}}}});
  }
  // A limit of 0 leaves the field out, so the API's own default applies.
  if (limit > 0) request["limit"] = limit;
  return request;
}

json summary_of(const std::vector<Row>& rows) {
  json summary = json::object();
  // Each name gets a value even when the report has no rows, so a site without visits shows zeros
  // instead of missing keys.
  for (std::size_t i = 0; i < kSummaryMetrics.size(); ++i)
    summary[kSummaryMetrics[i]] = rows.empty() || i >= rows[0].metrics.size() ? 0.0 : rows[0].metrics[i];
  return summary;
}

std::string iso_date(const std::string& compact) {
  // "20240315" becomes "2024-03-15"; text of another length is passed on as it is.
  return compact.size() == 8 ? compact.substr(0, 4) + "-" + compact.substr(4, 2) + "-" + compact.substr(6) : compact;
}

// The whole report, or nullopt on the first upstream failure.
std::optional<json> read_report(const ReportApi& api, int days) {
  const auto ago = [](int n) { return n == 0 ? std::string("today") : std::to_string(n) + "daysAgo"; };
  // Both ends of a range are included, hence days - 1. For 7 days the current range is 6daysAgo to
  // today and the previous one 13daysAgo to 7daysAgo: seven days each, with no gap or overlap.
  auto current = api.run(metrics_request(ago(days - 1), "today", kSummaryMetrics));
  // Each report runs only if the one before it succeeded, so a failure saves the remaining calls.
  auto previous = current ? api.run(metrics_request(ago(2 * days - 1), ago(days), kSummaryMetrics)) : std::nullopt;
  auto trend = previous ? api.run(metrics_request(ago(days - 1), "today", {"activeUsers", "sessions", "screenPageViews"}, "date")) : std::nullopt;
  auto pages = trend ? api.run(metrics_request(ago(days - 1), "today", {"screenPageViews"}, "pagePath", true, 10)) : std::nullopt;
  auto channels = pages ? api.run(metrics_request(ago(days - 1), "today", {"sessions"}, "sessionDefaultChannelGroup", true, 10)) : std::nullopt;
  auto devices = channels ? api.run(metrics_request(ago(days - 1), "today", {"sessions"}, "deviceCategory", true, 10)) : std::nullopt;
  // The last result can be set only if the five before it were, so this one test covers them all.
  if (!devices) return std::nullopt;
  // Shapes a one-dimension, one-metric report into labelled objects, with empty text or 0 where a
  // row lacks the value.
  auto pairs = [](const std::vector<Row>& rows, const char* label, const char* value) {
    json list = json::array();
    for (const auto& row : rows)
      list.push_back({{label, row.dimensions.empty() ? "" : row.dimensions[0]}, {value, row.metrics.empty() ? 0.0 : row.metrics[0]}});
    return list;
  };
  json trend_list = json::array();
  for (const auto& row : *trend) {
    // Indexes follow the trend request above: 0 is activeUsers, 1 sessions, 2 screenPageViews.
    auto metric = [&](std::size_t i) { return i < row.metrics.size() ? row.metrics[i] : 0.0; };
    trend_list.push_back({{"date", iso_date(row.dimensions.empty() ? "" : row.dimensions[0])},
                          {"activeUsers", metric(0)}, {"sessions", metric(1)}, {"views", metric(2)}});
  }
  return json{{"summary", summary_of(*current)}, {"prevSummary", summary_of(*previous)}, {"trend", trend_list},
              {"topPages", pairs(*pages, "path", "views")}, {"channels", pairs(*channels, "channel", "sessions")},
              {"devices", pairs(*devices, "device", "sessions")}};
}

std::optional<std::string> access_token(const TrafficSettings& settings) {
  // The token endpoint is also the assertion's audience. A new assertion and token are made for
  // each report; neither is kept.
  auto assertion = service_account_assertion(settings.service_account_key, settings.token_url, auth::epoch_seconds());
  if (!assertion) return std::nullopt;
  auto answer = post_form(settings.token_url, {{"grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"}, {"assertion", *assertion}},
                          kUpstreamTimeoutSeconds);
  if (answer.status != 200) return std::nullopt;
  auto body = http::parse_client_json(answer.body);
  if (!body.is_object()) return std::nullopt;
  auto token = text(body.value("access_token", json()));
  // A missing or non-text access_token reads as empty and counts as a failure, even with status
  // 200.
  return token.empty() ? std::nullopt : std::optional(token);
}

}  // namespace

std::optional<std::string> service_account_assertion(const std::string& key_json, const std::string& audience, long long now) {
  auto key = http::parse_client_json(key_json);
  if (!key.is_object()) return std::nullopt;
  auto email = text(key.value("client_email", json())), pem = text(key.value("private_key", json()));
  if (email.empty() || pem.empty()) return std::nullopt;
  static const std::string header = auth::base64url_encode(R"({"alg":"RS256","typ":"JWT"})");
  // iat and exp are seconds since the epoch, and the assertion is valid for an hour: issued at
  // 1000, it expires at 4600.
  json claims{{"iss", email}, {"scope", kScope}, {"aud", audience}, {"iat", now}, {"exp", now + 3600}};
  // The signature covers exactly these bytes, so the same string has to be the start of the
  // returned token.
  auto input = header + "." + auth::base64url_encode(claims.dump());
  auto signature = rs256(pem, input);
  if (!signature) return std::nullopt;
  return input + "." + auth::base64url_encode(*signature);
}

Function ga4_traffic(Services& services) {
  const auto& traffic = services.settings.traffic;
  auto& pool = services.pool;
  // Worked out once when the Function is built; settings filled in later would not change it.
  const bool configured = !traffic.measurement_id.empty() && !traffic.property_id.empty() &&
                          !traffic.service_account_key.empty();
  return {"ga4-traffic",
          [&traffic, &pool, configured](const http::Request& request, const auth::Caller& caller) -> http::Response {
            if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
            if (!caller.authenticated()) return function_error(401, "not_signed_in", "Sign in first");
            bool operator_caller = false;
            pool.with_owner_transaction([&](PGconn* c) {
              // The user id goes in as a parameter, and a row in app_admins is what makes a caller
              // an operator.
              operator_caller = db::exec(c, "select 1 from public.app_admins where user_id = $1::uuid", {caller.user_id}).rows() == 1;
              return true;
            });
            if (!operator_caller) return function_error(403, "not_operator", "Only operators may read the traffic report");
            auto body = http::parse_client_json(request.body);
            std::string range = body.is_object() ? text(body.value("range", json())) : std::string{};
            // An unknown or missing range falls back to 28 days, and the answer names the range
            // really used.
            if (range != "7d" && range != "90d") range = "28d";
            if (!configured) return http::json_response(200, json{{"configured", false}, {"range", range}}.dump());
            std::optional<json> report;
            if (auto token = access_token(traffic)) report = read_report(ReportApi(traffic, *token), range_days(range));
            // Upstream trouble is still status 200, so the page tells it apart by the error field
            // and not by the status.
            if (!report) return http::json_response(200, json{{"configured", true}, {"range", range}, {"error", kUnavailable}}.dump());
            (*report)["configured"] = true;
            (*report)["range"] = range;
            return http::json_response(200, report->dump());
          },
          4u << 10};
}

}  // namespace norvane::server::functions
