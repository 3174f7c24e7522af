#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "functions/registry.hpp"

namespace norvane::server::functions {

struct ErrorEvent {
  std::string message, stack, url, route, level, fingerprint;
};

struct ErrorBatch {
  std::string session_id, bundle_hash;
  std::vector<ErrorEvent> events;
};

inline constexpr std::size_t kMaxEventsPerBatch = 10;
inline constexpr int kSessionEventsPerHour = 60;
inline constexpr int kAddressEventsPerHour = 600;

// Reads and clips a batch; the error text when its shape is wrong.
std::variant<ErrorBatch, std::string> parse_error_batch(const nlohmann::json& body);

// Message and first stack line: the same error from any page groups together.
std::string error_fingerprint(const std::string& message, const std::string& stack);

// "error-ingest": batches from the pages' error reporting into error_logs.
Function error_ingest(Services& services);

}  // namespace norvane::server::functions
