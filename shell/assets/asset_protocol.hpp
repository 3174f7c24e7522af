#pragma once
// Answers requests to the shell's local origin from the embedded table.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "assets/embedded_files.hpp"
#include "config/config_record.hpp"

namespace norvane::shell {

inline constexpr std::string_view kLocalOrigin = "norvane://localhost";

std::string percent_decode(std::string_view text);

// The table key that answers a request path; unknown paths fall back to the entry document so
// that every client-side route reaches the router.
std::string resolve_asset_key(std::string_view request_path,
                              const std::function<bool(std::string_view)>& exists);

// Media type with charset for text types.
std::string media_type_for(std::string_view key);

struct AssetResponse {
  std::string key;
  std::string media_type;
  std::string body;
  std::optional<std::string> content_security_policy;  // HTML documents only
};

AssetResponse serve_asset(const EmbeddedTable& table, const Policy& policy,
                          std::string_view request_path);

}  // namespace norvane::shell
