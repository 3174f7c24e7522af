#include "app/program.hpp"

#include "app/periodic_job.hpp"
#include "app/webhook_dispatcher.hpp"

#include <curl/curl.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/runtime_files.hpp"
#include "app/services.hpp"
#include "auth/api_tokens.hpp"
#include "auth/live_sessions.hpp"
#include "auth/routes.hpp"
#include "auth/secrets.hpp"
#include "db/cluster.hpp"
#include "db/migrations.hpp"
#include "functions/registry.hpp"
#include "http/server.hpp"
#include "web/static_site.hpp"
#ifdef NORVANE_WITH_REST
#include "rest/routes.hpp"
#endif
#ifdef NORVANE_WITH_STORAGE
#include "storage/routes.hpp"
#endif
#ifdef NORVANE_WITH_REALTIME
#include "realtime/routes.hpp"
#endif
#ifdef NORVANE_WITH_SCAN
#include "scan/routes.hpp"
#endif
#ifdef NORVANE_WITH_AX
#include "ax/routes.hpp"
#endif

namespace norvane::server {

namespace fs = std::filesystem;

namespace {

// The database the settings name, or the private cluster it starts and stops.
// With share_running, a cluster another process serves is used as it is, not restarted.
class Database {
 public:
  explicit Database(const Settings& settings, bool share_running = false) {
    if (!settings.database_url.empty()) {
      target_ = db::url_target(settings.database_url);
      return;
    }
    cluster_.emplace(settings.data_dir);
    cluster_->ensure_initialized();
    if (!share_running || !cluster_->running()) cluster_->start();
    target_ = cluster_->target();
  }
  const db::ConnectionTarget& target() const { return target_; }

 private:
  std::optional<db::PrivateCluster> cluster_;
  db::ConnectionTarget target_;
};

Settings prepare(const fs::path& data_dir) {
  if (fs::create_directories(data_dir)) ::chmod(data_dir.c_str(), 0700);
  ensure_secrets(data_dir);
  return load_settings(fs::canonical(data_dir), process_environment());
}

void resolve_urls(Settings& settings, unsigned short api_port, unsigned short web_port) {
  if (settings.public_api_url.empty())
    settings.public_api_url = local_url(settings.api_host, api_port);
  if (settings.web_origin.empty()) settings.web_origin = local_url(settings.web_host, web_port);
}

void write_default_version_manifest(const Settings& settings) {
  auto path = settings.data_dir / "app-version.json";
  if (fs::exists(path)) return;
  write_file_atomic(
      path,
      R"({"latest":"0.0.4","min_supported":"0.0.0","kill_switch":false,"notice":null})"
      "\n",
      0644);
}

}  // namespace

int run_init(const fs::path& data_dir) {
  Settings settings = prepare(data_dir);
  {
    Database database(settings);
    db::Pool pool(database.target(), {.max_connections = 2});
    for (const auto& name : db::apply_migrations(pool, settings.sql_dir))
      std::clog << "applied " << name << '\n';
  }
  resolve_urls(settings, settings.api_port, settings.web_port);
  write_client_settings(settings);
  write_default_version_manifest(settings);
  fs::create_directories(settings.data_dir / "outbox");
  return 0;
}

int run_operator_grant(const fs::path& data_dir, const std::string& email) {
  Settings settings = prepare(data_dir);
  Database database(settings, true);
  db::Pool pool(database.target(), {.max_connections = 1});
  db::apply_migrations(pool, settings.sql_dir);
  bool granted = false;
  pool.with_owner_transaction([&](PGconn* c) {
    auto known = db::exec(c, "select 1 from auth.users where lower(email) = lower(btrim($1))",
                          {email});
    if (known.rows() == 0) throw std::runtime_error("no account has the e-mail " + email);
    granted = db::exec(c,
                       "insert into public.app_admins (user_id) select id from auth.users "
                       "where lower(email) = lower(btrim($1)) on conflict do nothing returning 1",
                       {email})
                  .rows() == 1;
    return true;
  });
  std::cout << (granted ? "granted operator rights to " : "already an operator: ") << email << '\n';
  return 0;
}

int run_serve(const fs::path& data_dir) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Settings settings = prepare(data_dir);
  Database database(settings);
  const auto& limits = settings.database_limits;
  db::Pool pool(database.target(),
                {.max_connections = static_cast<std::size_t>(limits.pool_size),
                 .acquire_timeout = std::chrono::milliseconds(limits.acquire_timeout_ms),
                 .statement_timeout = std::chrono::milliseconds(limits.statement_timeout_ms),
                 .per_user = static_cast<std::size_t>(limits.per_user),
                 .per_address = static_cast<std::size_t>(limits.per_address)});
  auth::set_password_workers(limits.password_workers);
  db::apply_migrations(pool, settings.sql_dir);
  fs::create_directories(settings.data_dir / "outbox");
  write_default_version_manifest(settings);
  // The reminders first, then the escalations of acknowledgements now overdue.
  PeriodicJob due_reminders(pool, "due reminders",
                            "select public.notify_due_records($1), public.fire_ack_escalations()",
                            {settings.due_zone});
  PeriodicJob triage(pool, "triage", "select public.run_triage_if_due()", {});
  std::optional<WebhookDispatcher> webhook_dispatcher;
  if (settings.webhooks.dispatch_enabled) webhook_dispatcher.emplace(pool, settings.webhooks);

  const auto& connections = settings.connections;
  http::Server server(4, {.keep_alive_timeout = std::chrono::seconds(connections.keep_alive_seconds),
                          .max_connections = static_cast<std::size_t>(connections.max_connections),
                          .max_connections_per_address =
                              static_cast<std::size_t>(connections.max_connections_per_address),
                          .trusted_proxy = connections.trusted_proxy});
  auto api_port = server.bind(settings.api_host, settings.api_port);
  auto web_port = server.bind(settings.web_host, settings.web_port);
  resolve_urls(settings, api_port, web_port);

  auto api = std::make_shared<http::Site>();
  auto web = std::make_shared<http::Site>();
  Services services{settings, pool, api->router, web->router};
  auth::register_routes(services);
  functions::register_routes(services);
  web::register_routes(services);
#ifdef NORVANE_WITH_REST
  rest::register_routes(services);
#endif
#ifdef NORVANE_WITH_STORAGE
  storage::register_routes(services);
#endif
#ifdef NORVANE_WITH_REALTIME
  realtime::register_routes(services);
#endif
#ifdef NORVANE_WITH_SCAN
  scan::register_routes(services);
#endif
#ifdef NORVANE_WITH_AX
  ax::register_routes(services);
#endif
  api->name = "api";
  api->cors = http::Cors(settings.allowed_origins());
  api->resolve_caller = [keys = settings.keys, &pool](const http::Request& r) {
    if (r.path.starts_with("/rest/v1/") && auth::is_api_token(r.bearer_token().value_or("")))
      return auth::resolve_api_token_caller(r, keys, pool);
    return auth::with_live_session(auth::resolve_api_caller(r, keys), pool);
  };
  web->name = "web";
  web->cors = http::Cors(settings.allowed_origins());
  web->resolve_caller = [keys = settings.keys](const http::Request& r) {
    return auth::resolve_bearer_caller(r, keys);
  };
  server.start(api_port, api);
  server.start(web_port, web);

  write_client_settings(settings);
  write_runtime(settings);
  std::cout << nlohmann::json{{"apiUrl", settings.public_api_url},
                              {"webOrigin", settings.web_origin}}
                   .dump()
            << std::endl;
  server.run_until_signal();
  return 0;
}

}  // namespace norvane::server
