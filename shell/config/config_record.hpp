#pragma once
// The application configuration record: identity, the one window, the content-security
// policies and the updater settings, all compiled in.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace norvane::shell {

// Settings of the build that the record refers to by name ("{backendUrl}" ...).
struct BuildSettings {
  std::string backend_url;
  std::string web_origin;
  std::string update_public_key;
};

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// Directives in order, each with its sources in order.
using Policy = std::vector<std::vector<std::string>>;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string install_mode;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string internal_name;
  std::string authors;
};

struct ConfigRecord {
  std::string product_name;
  std::string version;
  std::string identifier;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  Policy policy;
  std::optional<Policy> development_policy;  // only in development builds
  std::string dev_url;
  UpdaterSettings updater;
};

ConfigRecord parse_config_record(const nlohmann::json& source, const BuildSettings& settings,
                                 bool development_build);

// "directive source source; directive ..."; extra sources are appended to script-src.
std::string render_policy(const Policy& policy,
                          const std::vector<std::string>& extra_script_sources = {});

// "http://host" -> "ws://host", "https://host" -> "wss://host".
std::string realtime_url_of(const std::string& backend_url);

}  // namespace norvane::shell
