#pragma once
// "ga4-traffic": the operators' traffic report for a range ("7d", "28d" or "90d"). Without the
// measurement id, property id and service-account key it answers {configured: false}; with
// them it signs an assertion for an access token and reads the report API. Any upstream
// failure is {configured: true, error} with a generic text; the key never leaves the server.
#include <optional>
#include <string>

#include "app/services.hpp"
#include "functions/registry.hpp"

namespace norvane::server::functions {

// A signed RS256 token for the service account; nullopt when the key is not a usable one.
std::optional<std::string> service_account_assertion(const std::string& key_json, const std::string& audience,
                                                     long long now);

Function ga4_traffic(Services& services);

}  // namespace norvane::server::functions
