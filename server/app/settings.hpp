#pragma once
// Runtime settings: NORVANE_* environment variables over the data folder's settings.json.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "auth/caller.hpp"

namespace norvane::server {

struct OAuthProvider {
  std::string name;
  std::string client_id, client_secret;
  std::string authorize_url, token_url, userinfo_url, scope;
  bool enabled() const { return !client_id.empty() && !client_secret.empty(); }
};

// Abuse limits of the auth endpoints: events per window and key; 0 turns a limit off.
struct AuthLimits {
  long long window_seconds = 3600;
  int sign_in_failures_per_address = 100;
  int sign_in_failures_per_email = 10;
  int sign_ups_per_address = 30;
  int sign_ups_per_email = 5;
  int recovers_per_address = 30;
  int recovers_per_email = 5;
  int mails_per_recipient = 10;  // every mail the server sends, whatever its kind
  int invite_mails_per_inviter = 50;
  std::size_t metadata_max_bytes = 4096;
};

// Calls of the guest-link procedures per address: all calls a minute, failed ones in ten.
struct GuestLinkLimits {
  int calls_per_minute = 60;
  int failures_per_10_minutes = 10;
  // The largest file a guest may attach to a submittal (issue photos have their own 10 MiB).
  std::uint64_t submittal_file_bytes = 100ull << 20;
  // How long the file URL of an opened share link stays valid; a revoked link's viewers keep
  // their copy at most this long.
  long long shared_url_seconds = 120;
};

// How requests use the database: pool size, the longest wait for a connection (then 503) and
// for one statement, and how many password hashes may run at once (0: half the cores).
struct DatabaseLimits {
  int pool_size = 16;
  int acquire_timeout_ms = 5000;
  int statement_timeout_ms = 15000;
  int password_workers = 0;
  // Requests of one user and of one client address in the database at once (0: any).
  int per_user = 4;
  int per_address = 8;
};

// Connections each listener holds: in all, per client address, the idle time between
// requests, and the reverse proxy whose forwarded address names the client.
struct ConnectionSettings {
  int max_connections = 256;
  int max_connections_per_address = 64;
  int keep_alive_seconds = 15;
  std::string trusted_proxy;
};

// The weather service behind "kma-weather": its URL and key (a secret, never logged or
// returned), and how often one user may ask.
struct WeatherSettings {
  std::string service_url;
  std::string service_key;
  int calls_per_user_per_minute = 30;
};

// Webhook deliveries: the key their signing secrets are sealed under (created on first run),
// whether this server sends the outbox, and whether plain http to this machine is admitted
// (tests only).
struct WebhookSettings {
  std::string secret_key;
  bool dispatch_enabled = true;
  bool allow_loopback = false;
};

// The web analytics behind "ga4-traffic": the property the operators' traffic tab reads, the
// service account that signs for it (its key a secret, never logged or returned), and the
// token and report addresses.
struct TrafficSettings {
  std::string measurement_id;
  std::string property_id;
  std::string service_account_key;  // the account's JSON key: client_email and private_key
  std::string token_url = "https://oauth2.googleapis.com/token";
  std::string report_url = "https://analyticsdata.googleapis.com/v1beta";
};

constexpr std::uint64_t kDefaultStorageMaxObjectBytes = 5ull << 30;

struct Settings {
  std::filesystem::path data_dir;
  std::string database_url;  // empty: the private cluster
  std::string api_host = "127.0.0.1";
  unsigned short api_port = 54321;
  std::string web_host = "127.0.0.1";
  unsigned short web_port = 54380;
  std::string public_api_url;  // as links and clients see the API; derived from the port when empty
  std::string web_origin;      // the product web origin; derived from the port when empty
  std::string homepage_origin;
  std::string blog_preview_origin;  // where operators preview blog articles before publishing
  std::string update_public_key;
  std::vector<std::string> cors_origins;         // beside the desktop and product origins
  std::vector<std::string> redirect_allow_list;  // beside the desktop and product origins
  bool auto_confirm = true;
  long long access_token_ttl = 3600;
  std::filesystem::path sql_dir;
  std::filesystem::path web_dist;
  std::string smtp_url, smtp_user, smtp_password, mail_from;
  OAuthProvider google, kakao;
  auth::ApiKeys keys;
  // The largest object storage accepts, and the largest an upload scan must read.
  std::uint64_t storage_max_object_bytes = kDefaultStorageMaxObjectBytes;
  // The anti-virus signature folder of the upload scan; empty: type and size checks only.
  std::filesystem::path scan_signatures_dir;
  // The zone whose calendar decides when a record is due.
  std::string due_zone = "Asia/Seoul";
  AuthLimits auth_limits;
  GuestLinkLimits guest_limits;
  DatabaseLimits database_limits;
  ConnectionSettings connections;
  WeatherSettings weather;
  WebhookSettings webhooks;
  TrafficSettings traffic;

  std::vector<std::string> allowed_origins() const;
  std::vector<std::string> allowed_redirects() const;
};

using Environment = std::function<std::optional<std::string>(const std::string&)>;
Environment process_environment();

// Creates the data folder's settings.json with fresh secrets (mode 0600) when missing.
void ensure_secrets(const std::filesystem::path& data_dir);
Settings load_settings(const std::filesystem::path& data_dir, const Environment& env);

// "http://127.0.0.1:54321": the address clients reach a listener at.
std::string local_url(const std::string& host, unsigned short port);

}  // namespace norvane::server
