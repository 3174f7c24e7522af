#include "app/settings.hpp"

#include "app/http_client.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace norvane::server {

namespace fs = std::filesystem;

#ifndef NORVANE_SOURCE_SQL_DIR
#define NORVANE_SOURCE_SQL_DIR ""
#endif
#ifndef NORVANE_SOURCE_WEB_DIST
#define NORVANE_SOURCE_WEB_DIST ""
#endif

Environment process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

static std::string random_text(std::size_t length) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  std::string out;
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
  return out;
}

static fs::path settings_file(const fs::path& data_dir) { return data_dir / "settings.json"; }

void ensure_secrets(const fs::path& data_dir) {
  auto path = settings_file(data_dir);
  nlohmann::json settings = nlohmann::json::object();
  if (fs::exists(path)) {
    std::ifstream in(path);
    settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object()) throw std::runtime_error(path.string() + " is not a JSON object");
  }
  bool changed = false;
  auto fill = [&](const char* key, std::string value) {
    if (!settings.contains(key)) {
      settings[key] = std::move(value);
      changed = true;
    }
  };
  fill("NORVANE_JWT_SECRET", random_text(64));
  // A publishable key is a 15-character prefix and 31 characters; service keys stay secret.
  fill("NORVANE_PUBLISHABLE_KEY", "sb_publishable_" + random_text(31));
  fill("NORVANE_SERVICE_KEY", "sb_secret_" + random_text(40));
  fill("NORVANE_WEBHOOK_SECRET_KEY", random_text(64));
  if (!changed) return;
  auto temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    ::chmod(temporary.c_str(), 0600);
    out << settings.dump(2) << '\n';
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, path);
  ::chmod(path.c_str(), 0600);
}

static std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    auto first = item.find_first_not_of(" \t");
    auto last = item.find_last_not_of(" \t");
    if (first != std::string::npos) items.push_back(item.substr(first, last - first + 1));
  }
  return items;
}

static unsigned short parse_port(const std::string& name, const std::string& text) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    if (used == text.size() && value >= 0 && value <= 65535)
      return static_cast<unsigned short>(value);
  } catch (const std::exception&) {
  }
  throw std::runtime_error(name + " must be a port number (0 for any free port), not \"" + text +
                           "\"");
}

static std::uint64_t parse_byte_count(const std::string& name, const std::string& text) {
  try {
    std::size_t used = 0;
    const unsigned long long value = std::stoull(text, &used);
    if (used == text.size() && value > 0 && text.find('-') == std::string::npos) return value;
  } catch (const std::exception&) {
  }
  throw std::runtime_error(name + " must be a positive number of bytes, not \"" + text + "\"");
}

static int parse_count(const std::string& name, const std::string& text) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used == text.size() && value >= 0) return value;
  } catch (const std::exception&) {
  }
  throw std::runtime_error(name + " must be a whole number, 0 or more, not \"" + text + "\"");
}

std::string local_url(const std::string& host, unsigned short port) {
  std::string shown = host == "0.0.0.0" || host.empty() ? "127.0.0.1" : host;
  return "http://" + shown + ":" + std::to_string(port);
}

Settings load_settings(const fs::path& data_dir, const Environment& env) {
  nlohmann::json file = nlohmann::json::object();
  if (fs::exists(settings_file(data_dir))) {
    std::ifstream in(settings_file(data_dir));
    file = nlohmann::json::parse(in, nullptr, false);
    if (!file.is_object())
      throw std::runtime_error(settings_file(data_dir).string() + " is not a JSON object");
  }
  auto get = [&](const std::string& name) -> std::optional<std::string> {
    if (auto value = env(name)) return value;
    auto it = file.find(name);
    if (it == file.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_boolean()) return std::string(it->get<bool>() ? "true" : "false");
    return it->dump();
  };
  auto text = [&](const std::string& name, std::string fallback = {}) {
    return get(name).value_or(fallback);
  };
  auto flag = [&](const std::string& name, bool fallback) {
    auto value = get(name);
    if (!value) return fallback;
    return *value == "1" || *value == "true" || *value == "yes" || *value == "on";
  };

  Settings s;
  s.data_dir = data_dir;
  s.database_url = text("NORVANE_DATABASE_URL");
  s.api_host = text("NORVANE_API_HOST", s.api_host);
  s.web_host = text("NORVANE_WEB_HOST", s.web_host);
  if (auto port = get("NORVANE_API_PORT")) s.api_port = parse_port("NORVANE_API_PORT", *port);
  if (auto port = get("NORVANE_WEB_PORT")) s.web_port = parse_port("NORVANE_WEB_PORT", *port);
  s.public_api_url = text("NORVANE_PUBLIC_API_URL");
  s.web_origin = text("NORVANE_WEB_ORIGIN");
  s.homepage_origin = text("NORVANE_HOMEPAGE_ORIGIN");
  s.blog_preview_origin = text("NORVANE_BLOG_PREVIEW_ORIGIN");
  s.update_public_key = text("NORVANE_UPDATE_PUBLIC_KEY");
  s.cors_origins = split_list(text("NORVANE_CORS_ORIGINS"));
  s.redirect_allow_list = split_list(text("NORVANE_REDIRECT_ALLOW_LIST"));
  s.auto_confirm = flag("NORVANE_AUTO_CONFIRM", true);
  if (auto ttl = get("NORVANE_ACCESS_TOKEN_TTL"))
    s.access_token_ttl = std::max(60LL, std::atoll(ttl->c_str()));
  s.sql_dir = text("NORVANE_SQL_DIR", NORVANE_SOURCE_SQL_DIR);
  s.web_dist = text("NORVANE_WEB_DIST", NORVANE_SOURCE_WEB_DIST);
  s.smtp_url = text("NORVANE_SMTP_URL");
  s.smtp_user = text("NORVANE_SMTP_USER");
  s.smtp_password = text("NORVANE_SMTP_PASSWORD");
  s.mail_from = text("NORVANE_MAIL_FROM", "Norvane <no-reply@norvane.local>");
  auto provider = [&](const std::string& name, const std::string& upper, OAuthProvider defaults) {
    defaults.name = name;
    defaults.client_id = text("NORVANE_" + upper + "_CLIENT_ID");
    defaults.client_secret = text("NORVANE_" + upper + "_CLIENT_SECRET");
    defaults.authorize_url = text("NORVANE_" + upper + "_AUTHORIZE_URL", defaults.authorize_url);
    defaults.token_url = text("NORVANE_" + upper + "_TOKEN_URL", defaults.token_url);
    defaults.userinfo_url = text("NORVANE_" + upper + "_USERINFO_URL", defaults.userinfo_url);
    defaults.scope = text("NORVANE_" + upper + "_SCOPE", defaults.scope);
    return defaults;
  };
  s.google = provider("google", "GOOGLE",
                      {"", "", "", "https://accounts.google.com/o/oauth2/v2/auth",
                       "https://oauth2.googleapis.com/token",
                       "https://openidconnect.googleapis.com/v1/userinfo", "openid email profile"});
  s.kakao = provider(
      "kakao", "KAKAO",
      {"", "", "", "https://kauth.kakao.com/oauth/authorize", "https://kauth.kakao.com/oauth/token",
       "https://kapi.kakao.com/v2/user/me", "account_email profile_nickname"});
  if (auto bytes = get("NORVANE_STORAGE_MAX_OBJECT_BYTES"))
    s.storage_max_object_bytes = parse_byte_count("NORVANE_STORAGE_MAX_OBJECT_BYTES", *bytes);
  s.scan_signatures_dir = text("NORVANE_SCAN_SIGNATURES_DIR");
  s.due_zone = text("NORVANE_DUE_ZONE", s.due_zone);
  s.weather.service_url = text("NORVANE_KMA_WEATHER_URL");
  s.weather.service_key = text("NORVANE_KMA_WEATHER_KEY");
  s.traffic.measurement_id = text("NORVANE_GA4_MEASUREMENT_ID");
  s.traffic.property_id = text("NORVANE_GA4_PROPERTY_ID");
  s.traffic.service_account_key = text("NORVANE_GA4_SERVICE_ACCOUNT_KEY");
  s.traffic.token_url = text("NORVANE_GA4_TOKEN_URL", s.traffic.token_url);
  s.traffic.report_url = text("NORVANE_GA4_REPORT_URL", s.traffic.report_url);
  // Keys and signed assertions go to these addresses: a bad one stops the server at once.
  for (const auto& [name, url] : {std::pair{"NORVANE_KMA_WEATHER_URL", s.weather.service_url},
                                  std::pair{"NORVANE_GA4_TOKEN_URL", s.traffic.token_url},
                                  std::pair{"NORVANE_GA4_REPORT_URL", s.traffic.report_url}}) {
    if (!url.empty() && !outgoing_url_allowed(url))
      throw std::runtime_error(std::string(name) +
                               " must be https, or http to this machine, without a user name or password");
  }
  auto count = [&](const std::string& name, auto& field) {
    if (auto value = get(name)) field = parse_count(name, *value);
  };
  count("NORVANE_KMA_WEATHER_CALLS_PER_MINUTE", s.weather.calls_per_user_per_minute);
  auto& limits = s.auth_limits;
  count("NORVANE_AUTH_LIMIT_WINDOW", limits.window_seconds);
  limits.window_seconds = std::max(1LL, limits.window_seconds);
  count("NORVANE_AUTH_SIGNIN_FAILURES_PER_ADDRESS", limits.sign_in_failures_per_address);
  count("NORVANE_AUTH_SIGNIN_FAILURES_PER_EMAIL", limits.sign_in_failures_per_email);
  count("NORVANE_AUTH_SIGNUPS_PER_ADDRESS", limits.sign_ups_per_address);
  count("NORVANE_AUTH_SIGNUPS_PER_EMAIL", limits.sign_ups_per_email);
  count("NORVANE_AUTH_RECOVERS_PER_ADDRESS", limits.recovers_per_address);
  count("NORVANE_AUTH_RECOVERS_PER_EMAIL", limits.recovers_per_email);
  count("NORVANE_MAILS_PER_RECIPIENT", limits.mails_per_recipient);
  count("NORVANE_INVITE_MAILS_PER_INVITER", limits.invite_mails_per_inviter);
  count("NORVANE_AUTH_METADATA_MAX_BYTES", limits.metadata_max_bytes);
  count("NORVANE_GUEST_CALLS_PER_MINUTE", s.guest_limits.calls_per_minute);
  count("NORVANE_GUEST_FAILURES_PER_10_MINUTES", s.guest_limits.failures_per_10_minutes);
  count("NORVANE_GUEST_SHARED_URL_SECONDS", s.guest_limits.shared_url_seconds);
  s.guest_limits.shared_url_seconds = std::max(1LL, s.guest_limits.shared_url_seconds);
  if (auto bytes = get("NORVANE_GUEST_SUBMITTAL_MAX_BYTES"))
    s.guest_limits.submittal_file_bytes =
        parse_byte_count("NORVANE_GUEST_SUBMITTAL_MAX_BYTES", *bytes);
  auto& database = s.database_limits;
  count("NORVANE_DB_POOL_SIZE", database.pool_size);
  database.pool_size = std::max(2, database.pool_size);
  count("NORVANE_DB_ACQUIRE_TIMEOUT_MS", database.acquire_timeout_ms);
  count("NORVANE_STATEMENT_TIMEOUT_MS", database.statement_timeout_ms);
  count("NORVANE_PASSWORD_WORKERS", database.password_workers);
  count("NORVANE_DB_REQUESTS_PER_USER", database.per_user);
  count("NORVANE_DB_REQUESTS_PER_ADDRESS", database.per_address);
  auto& connections = s.connections;
  count("NORVANE_MAX_CONNECTIONS", connections.max_connections);
  count("NORVANE_MAX_CONNECTIONS_PER_ADDRESS", connections.max_connections_per_address);
  count("NORVANE_KEEP_ALIVE_SECONDS", connections.keep_alive_seconds);
  connections.trusted_proxy = text("NORVANE_TRUSTED_PROXY");
  s.webhooks.secret_key = text("NORVANE_WEBHOOK_SECRET_KEY");
  s.webhooks.dispatch_enabled = text("NORVANE_WEBHOOK_DISPATCH", "on") != "off";
  s.webhooks.allow_loopback = text("NORVANE_WEBHOOK_ALLOW_LOOPBACK", "off") == "on";
  s.keys.jwt_secret = text("NORVANE_JWT_SECRET");
  s.keys.publishable_key = text("NORVANE_PUBLISHABLE_KEY");
  s.keys.service_key = text("NORVANE_SERVICE_KEY");
  if (s.keys.jwt_secret.size() < 32)
    throw std::runtime_error("NORVANE_JWT_SECRET must be set (32 characters or more)");
  if (s.keys.publishable_key.empty() || s.keys.service_key.empty())
    throw std::runtime_error("NORVANE_PUBLISHABLE_KEY and NORVANE_SERVICE_KEY must be set");
  return s;
}

static void add_unique(std::vector<std::string>& list, const std::string& value) {
  if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end())
    list.push_back(value);
}

std::vector<std::string> Settings::allowed_origins() const {
  std::vector<std::string> origins;
  add_unique(origins, "norvane://localhost");
  add_unique(origins, web_origin);
  for (const auto& origin : cors_origins) add_unique(origins, origin);
  return origins;
}

std::vector<std::string> Settings::allowed_redirects() const {
  std::vector<std::string> list;
  for (const auto& origin : allowed_origins()) add_unique(list, origin);
  for (const auto& entry : redirect_allow_list) add_unique(list, entry);
  return list;
}

}  // namespace norvane::server
