#include "db/pool.hpp"

namespace norvane::server::db {

Result exec(PGconn* connection, const std::string& sql,
            const std::vector<std::optional<std::string>>& params) {
  std::vector<const char*> values;
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  Result result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, 0));
  auto status = PQresultStatus(result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  auto field = [&](int code) {
    const char* value = result.get() ? PQresultErrorField(result.get(), code) : nullptr;
    return std::string(value ? value : "");
  };
  std::string message = field(PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = PQerrorMessage(connection);
  throw Error(field(PG_DIAG_SQLSTATE), message, field(PG_DIAG_MESSAGE_DETAIL),
              field(PG_DIAG_MESSAGE_HINT));
}

Pool::Pool(ConnectionTarget target, std::size_t max_connections)
    : target_(std::move(target)), max_(max_connections) {}

Pool::~Pool() {
  for (auto* connection : idle_) PQfinish(connection);
}

PGconn* Pool::acquire() {
  {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
    if (!idle_.empty()) {
      auto* connection = idle_.back();
      idle_.pop_back();
      return connection;
    }
    ++open_;
  }
  std::vector<const char*> keys, values;
  for (auto& [k, v] : target_.params) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  // Notices (idempotent migrations skipping what exists) are not worth a log line.
  keys.push_back("options");
  values.push_back("-c client_min_messages=warning");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* connection = PQconnectdbParams(keys.data(), values.data(), 1);
  if (PQstatus(connection) != CONNECTION_OK) {
    std::string message = PQerrorMessage(connection);
    PQfinish(connection);
    std::lock_guard lock(mutex_);
    --open_;
    available_.notify_one();
    throw Error("08006", "database connection failed: " + message);
  }
  return connection;
}

void Pool::release(PGconn* connection) {
  bool healthy =
      PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE;
  std::lock_guard lock(mutex_);
  if (healthy) {
    idle_.push_back(connection);
  } else {
    PQfinish(connection);
    --open_;
  }
  available_.notify_one();
}

void Pool::with_connection(const std::function<void(PGconn*)>& fn) {
  PGconn* connection = acquire();
  try {
    fn(connection);
  } catch (...) {
    release(connection);
    throw;
  }
  release(connection);
}

static void in_transaction(PGconn* connection, const std::function<void(PGconn*)>& setup,
                           const std::function<bool(PGconn*)>& fn) {
  exec(connection, "begin");
  try {
    setup(connection);
    if (fn(connection))
      exec(connection, "commit");
    else
      exec(connection, "rollback");
  } catch (...) {
    PQclear(PQexec(connection, "rollback"));
    throw;
  }
}

void Pool::with_caller_transaction(const auth::Caller& caller,
                                   const std::function<bool(PGconn*)>& fn) {
  // Only the three API roles; anything else would be a role of the owner's choosing.
  if (caller.role != "anon" && caller.role != "authenticated" && caller.role != "service_role")
    throw Error("28000", "role is not allowed");
  with_connection([&](PGconn* connection) {
    in_transaction(
        connection,
        [&](PGconn* c) {
          exec(c, "set local role " + caller.role);
          exec(c,
               "select set_config('request.jwt.claims', $1, true), "
               "set_config('request.jwt.claim.sub', $2, true), "
               "set_config('request.jwt.claim.role', $3, true)",
               {caller.claims.dump(), caller.user_id, caller.role});
        },
        fn);
  });
}

void Pool::with_owner_transaction(const std::function<bool(PGconn*)>& fn) {
  with_connection([&](PGconn* connection) {
    in_transaction(
        connection, [](PGconn*) {}, fn);
  });
}

}  // namespace norvane::server::db
