/*
 * Answers browser preflights and adds cross-origin headers to responses, both judged by the same
 * list of origins. A preflight answer carries the methods, request headers and cache time but not
 * the origin itself, so it has to pass through decorate as well before a browser accepts it.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace norvane::server::http {

// Every header the official client and the page send, lower-case.
static constexpr const char* kAllowedHeaders =
    "authorization, apikey, content-type, x-client-info, x-supabase-api-version, accept, "
    "accept-language, accept-profile, content-profile, prefer, range, range-unit, x-upsert, "
    "cache-control, x-region, x-retry-count, x-source, if-none-match, if-modified-since, "
    "x-norvane-operation";
static constexpr const char* kExposedHeaders =
    "Content-Range, Content-Length, Content-Type, Content-Location, ETag, Location, Range-Unit, "
    "Preference-Applied, X-Supabase-Api-Version";

bool Cors::allows(const std::string& origin) const {
  // Compares the whole string, case included, so a trailing slash or another port makes a
  // different origin.
  return std::find(allowed_.begin(), allowed_.end(), origin) != allowed_.end();
}

bool Cors::is_preflight(const Request& request) const {
  return request.method == "OPTIONS" && request.headers.has("access-control-request-method");
}

Response Cors::preflight(const Request& request) const {
  auto origin = request.headers.value_or("origin");
  if (!allows(origin)) return json_response(403, R"({"message":"Origin not allowed"})");
  Response response{204, {}, {}, std::nullopt};
  response.headers.set("Access-Control-Allow-Methods",
                       "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS");
  response.headers.set("Access-Control-Allow-Headers", kAllowedHeaders);
  // In seconds: 86400 / 3600 = 24 hours, though browsers may cap it lower.
  response.headers.set("Access-Control-Max-Age", "86400");
  return response;
}

void Cors::decorate(const Request& request, Response& response) const {
  auto origin = request.headers.value_or("origin");
  // Comes before the origin check because answers to unlisted origins differ too, and a shared
  // cache must keep them apart.
  response.headers.add("Vary", "Origin");
  if (!allows(origin)) return;
  response.headers.set("Access-Control-Allow-Origin", origin);
  response.headers.set("Access-Control-Expose-Headers", kExposedHeaders);
}

}  // namespace norvane::server::http
