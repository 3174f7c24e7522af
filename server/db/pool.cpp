/*
 * Lends out a bounded set of libpq connections and runs statements and transactions on them, as
 * the owner or as an API caller. Work enters through with_connection, which acquires a connection,
 * runs the function and releases it; the transaction helpers build on that, and read_as_caller
 * needs a connection already lent. One mutex guards the idle list, the open count, the per-user
 * and per-address counts and the prepared names, while a lent connection is used without it. A
 * lost connection or an expired wait surfaces as Unavailable.
 */
#include "db/pool.hpp"

#include <iostream>
#include <string_view>

namespace norvane::server::db {

Unavailable database_away() {
  return Unavailable("08006", "The database is unavailable; try again shortly");
}

bool is_unavailable(const std::string& sqlstate) {
  return sqlstate.rfind("08", 0) == 0 || sqlstate == "53300" || sqlstate == "57P01" ||
         sqlstate == "57P02" || sqlstate == "57P03";
}

// The answer when it succeeded; else the statement's failure as an Error.
static Result checked(PGconn* connection, Result result) {
  auto status = PQresultStatus(result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  // A lost connection is reported as Unavailable whatever the result says, so callers can tell a
  // retry from a bad statement.
  if (PQstatus(connection) != CONNECTION_OK) throw database_away();
  auto field = [&](int code) {
    // libpq may return no result at all, such as when out of memory; the fields are then empty and
    // the message comes from the connection.
    const char* value = result.get() ? PQresultErrorField(result.get(), code) : nullptr;
    return std::string(value ? value : "");
  };
  std::string message = field(PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = PQerrorMessage(connection);
  throw Error(field(PG_DIAG_SQLSTATE), message, field(PG_DIAG_MESSAGE_DETAIL),
              field(PG_DIAG_MESSAGE_HINT));
}

Result exec(PGconn* connection, const std::string& sql,
            const std::vector<std::optional<std::string>>& params) {
  std::vector<const char*> values;
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  return checked(connection,
                 Result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()),
                                     nullptr, values.data(), nullptr, nullptr, 0)));
}

// A value as an SQL literal, quoted by libpq for this connection's encoding.
static std::string literal(PGconn* connection, const std::string& text) {
  // PQescapeLiteral stops at a zero byte, so the text after it would be dropped silently.
  if (text.find('\0') != std::string::npos) throw Error("22021", "text holds a NUL character");
  std::unique_ptr<char, void (*)(void*)> quoted(
      PQescapeLiteral(connection, text.data(), text.size()), PQfreemem);
  if (!quoted) throw Error("22021", PQerrorMessage(connection));
  return quoted.get();
}

Pool::Pool(ConnectionTarget target, PoolLimits limits)
    : target_(std::move(target)),
      limits_(limits),
      statement_timeout_(std::to_string(limits.statement_timeout.count())) {}

Pool::~Pool() {
  for (auto* connection : idle_) PQfinish(connection);
}


namespace {
// The innermost share on this thread. Shares form a stack through outer_, so they must be
// destroyed on the thread that made them, in reverse order.
thread_local DatabaseShare* current_share = nullptr;
}

DatabaseShare::DatabaseShare(std::string user, std::string address)
    : user_(std::move(user)), address_(std::move(address)), outer_(current_share) {
  current_share = this;
}

DatabaseShare::~DatabaseShare() {
  // held_in_ is null when the request never got past acquire's wait, and then there is nothing to
  // give back.
  if (held_in_) held_in_->leave(*this);
  current_share = outer_;
}

// With per_user at 2, a user counted once may enter and one counted twice must wait; the address
// has to pass as well.
bool Pool::share_free(const DatabaseShare& share) const {
  const auto below = [](const auto& counts, const std::string& name, std::size_t limit) {
    if (limit == 0 || name.empty()) return true;
    const auto found = counts.find(name);
    return found == counts.end() || found->second < limit;
  };
  return below(users_in_, share.user_, limits_.per_user) &&
         below(addresses_in_, share.address_, limits_.per_address);
}

void Pool::leave(const DatabaseShare& share) {
  {
    std::lock_guard lock(mutex_);
    const auto drop = [](auto& counts, const std::string& name) {
      const auto found = counts.find(name);
      // Names are erased at zero, so the maps hold just the callers now inside and don't grow with
      // everyone ever seen.
      if (found != counts.end() && --found->second == 0) counts.erase(found);
    };
    if (!share.user_.empty()) drop(users_in_, share.user_);
    if (!share.address_.empty()) drop(addresses_in_, share.address_);
  }
  available_.notify_all();
}

PGconn* Pool::acquire() {
  {
    std::unique_lock lock(mutex_);
    // A request already holding its share takes further connections on it.
    DatabaseShare* share = current_share && !current_share->held_in_ ? current_share : nullptr;
    // Capacity and share are tested together, so a caller over its limit waits without taking a
    // connection others could use.
    if (!available_.wait_for(lock, limits_.acquire_timeout, [&] {
          return (!idle_.empty() || open_ < limits_.max_connections) && (!share || share_free(*share));
        }))
      throw Unavailable("53300", "The database is busy; try again shortly");
    // Counted under the same lock as the test, or two requests could both take the last place. The
    // share stays held until its DatabaseShare ends, even if connecting below fails.
    if (share) {
      if (!share->user_.empty()) ++users_in_[share->user_];
      if (!share->address_.empty()) ++addresses_in_[share->address_];
      share->held_in_ = this;
    }
    if (!idle_.empty()) {
      auto* connection = idle_.back();
      idle_.pop_back();
      return connection;
    }
    // The slot is reserved before connecting, which runs outside the lock: others can go on, and
    // open_ can't pass max_connections meanwhile.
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
    std::clog << "database: connection failed: " << PQerrorMessage(connection);
    PQfinish(connection);
    std::lock_guard lock(mutex_);
    --open_;
    available_.notify_one();
    throw database_away();
  }
  return connection;
}

void Pool::finish(PGconn* connection) {
  // The names go first: a later connection may get the same address and would seem to have
  // statements it never prepared.
  prepared_.erase(connection);
  PQfinish(connection);
  --open_;
}

void Pool::release(PGconn* connection) {
  const bool lost = PQstatus(connection) != CONNECTION_OK;
  // A connection left inside a transaction or pipeline is closed rather than reused, so the next
  // borrower doesn't inherit its role or settings.
  const bool healthy = !lost && PQtransactionStatus(connection) == PQTRANS_IDLE &&
                       PQpipelineStatus(connection) == PQ_PIPELINE_OFF;
  std::lock_guard lock(mutex_);
  if (healthy) {
    idle_.push_back(connection);
  } else {
    finish(connection);
    // A lost connection usually means a restarted server: the idle ones are gone as well.
    if (lost) {
      for (auto* idle : idle_) finish(idle);
      idle_.clear();
    }
  }
  // Waiters whose share is full must not swallow the wake-up of one that may go.
  available_.notify_all();
}

std::pair<std::string, bool> Pool::prepared_name(PGconn* connection, const std::string& sql) {
  // Plan shapes are few, but a limit or a column list is part of the text: keep a bound.
  constexpr std::size_t kPreparedPerConnection = 256;
  std::lock_guard lock(mutex_);
  auto& names = prepared_[connection];
  if (auto it = names.find(sql); it != names.end()) return {it->second, false};
  // At the bound the name is empty and the caller sends the text unprepared.
  if (names.size() >= kPreparedPerConnection) return {};
  // The name is recorded before anything is prepared, so a caller given true must send the prepare
  // itself. The counter spans the pool, so a forgotten text gets a fresh name that can't collide
  // with one still on the server.
  auto name = "norvane_read_" + std::to_string(++prepared_count_);
  names.emplace(sql, name);
  return {name, true};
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

// opening starts the transaction and sets it up, in one round trip (several statements).
static void in_transaction(PGconn* connection, const std::string& opening,
                           const std::function<bool(PGconn*)>& fn) {
  checked(connection, Result(PQexec(connection, opening.c_str())));
  try {
    if (fn(connection))
      exec(connection, "commit");
    else
      exec(connection, "rollback");
  } catch (...) {
    // Sent without checking, so a failing rollback can't replace the exception on its way out. A
    // failed commit ends up here too.
    PQclear(PQexec(connection, "rollback"));
    throw;
  }
}

// Only the three API roles; anything else would be a role of the owner's choosing.
static void require_api_role(const auth::Caller& caller) {
  // caller_transaction puts the role into its SQL unquoted, so this list must stay limited to
  // plain identifiers.
  if (caller.role != "anon" && caller.role != "authenticated" && caller.role != "service_role")
    throw Error("28000", "role is not allowed");
}

void Pool::with_caller_transaction(const auth::Caller& caller,
                                   const std::function<bool(PGconn*)>& fn) {
  require_api_role(caller);
  with_connection([&](PGconn* connection) { caller_transaction(connection, caller, fn); });
}

void Pool::caller_transaction(PGconn* connection, const auth::Caller& caller,
                              const std::function<bool(PGconn*)>& fn) {
  require_api_role(caller);
  // The role and each set_config with true last only for this transaction, so the connection
  // returns to the owner role at commit or rollback.
  in_transaction(
      connection,
      "begin; set local role " + caller.role + "; select set_config('request.jwt.claims', " +
          literal(connection, caller.claims.dump()) +
          ", true), set_config('request.jwt.claim.sub', " + literal(connection, caller.user_id) +
          ", true), set_config('request.jwt.claim.role', " + literal(connection, caller.role) +
          ", true), set_config('statement_timeout', " + literal(connection, statement_timeout_) +
          ", true)",
      fn);
}

namespace {

// The results of one pipeline, read in the order its statements went out.
class Pipeline {
 public:
  explicit Pipeline(PGconn* connection) : connection_(connection) {
    if (!PQenterPipelineMode(connection_)) throw database_away();
  }
  ~Pipeline() {
    // A pipeline cut short (the connection lost) leaves results unread: the pool then
    // closes the connection, since it is not back out of pipeline mode.
    if (PQpipelineStatus(connection_) != PQ_PIPELINE_OFF) PQexitPipelineMode(connection_);
  }
  void sent(int ok) const {
    if (!ok) throw database_away();
  }
  // The next statement's result (the null that ends each statement's results is read too).
  Result next() {
    Result result(PQgetResult(connection_));
    if (!result.get()) throw database_away();
    // A sync result isn't followed by a null, so the drain is skipped for it.
    if (PQresultStatus(result.get()) != PGRES_PIPELINE_SYNC)
      while (PGresult* rest = PQgetResult(connection_)) PQclear(rest);
    return result;
  }

 private:
  PGconn* connection_;
};

}  // namespace

Result Pool::read_as_caller(PGconn* connection, const auth::Caller& caller,
                            const std::string& sql,
                            const std::vector<std::optional<std::string>>& params) {
  require_api_role(caller);
  const std::string claims = caller.claims.dump();
  // Parameters go out as C strings, which would end at the NUL and cut the claims or user id
  // short.
  if (claims.find('\0') != std::string::npos || caller.user_id.find('\0') != std::string::npos)
    throw Error("22021", "text holds a NUL character");
  std::vector<const char*> values;
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  const char* settings[] = {caller.role.c_str(), claims.c_str(), caller.user_id.c_str(),
                            statement_timeout_.c_str()};
  // SET takes no parameters, so the role is bound through set_config; $1 serves both the role and
  // its claim.
  static const std::string kSettings =
      "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
      "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, "
      "true), set_config('statement_timeout', $4, true)";
  auto [settings_name, settings_unprepared] = prepared_name(connection, kSettings);
  auto [name, unprepared] = prepared_name(connection, sql);
  // Declared outside the block so they outlive the Pipeline, whose destructor leaves pipeline
  // mode; the rollbacks below use PQexec, which libpq refuses in that mode.
  Result set_up(nullptr), settings_prepared(nullptr), prepared(nullptr), statement(nullptr);
  {
    Pipeline pipeline(connection);
    pipeline.sent(PQsendQueryParams(connection, "begin", 0, nullptr, nullptr, nullptr, nullptr, 0));
    if (settings_name.empty()) {
      pipeline.sent(PQsendQueryParams(connection, kSettings.c_str(), 4, nullptr, settings, nullptr,
                                      nullptr, 0));
    } else {
      if (settings_unprepared)
        pipeline.sent(PQsendPrepare(connection, settings_name.c_str(), kSettings.c_str(), 0, nullptr));
      pipeline.sent(PQsendQueryPrepared(connection, settings_name.c_str(), 4, settings, nullptr,
                                        nullptr, 0));
    }
    const int count = static_cast<int>(values.size());
    if (name.empty()) {
      pipeline.sent(PQsendQueryParams(connection, sql.c_str(), count, nullptr, values.data(),
                                      nullptr, nullptr, 0));
    } else {
      if (unprepared) pipeline.sent(PQsendPrepare(connection, name.c_str(), sql.c_str(), 0, nullptr));
      pipeline.sent(PQsendQueryPrepared(connection, name.c_str(), count, values.data(), nullptr,
                                        nullptr, 0));
    }
    pipeline.sent(PQsendQueryParams(connection, "commit", 0, nullptr, nullptr, nullptr, nullptr, 0));
    pipeline.sent(PQpipelineSync(connection));
    // Results are read in the order sent, and their number varies: seven when both texts are newly
    // prepared (begin, prepare, settings, prepare, statement, commit, sync), five when both are
    // known. A missed one would shift all that follow.
    pipeline.next();  // begin
    if (settings_unprepared && !settings_name.empty()) settings_prepared = pipeline.next();
    set_up = pipeline.next();
    if (unprepared && !name.empty()) prepared = pipeline.next();
    statement = pipeline.next();
    pipeline.next();  // commit
    pipeline.next();  // the sync
  }
  const auto failed = [](const Result& result) {
    const auto status = PQresultStatus(result.get());
    return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK;
  };
  if (PQstatus(connection) != CONNECTION_OK) throw database_away();
  // After an error the server skips everything up to the sync, so set_up only says it was aborted;
  // the prepare's result holds the real cause and takes its place. The name is dropped because
  // nothing was prepared under it.
  if (settings_prepared.get() && failed(settings_prepared)) {
    std::lock_guard lock(mutex_);
    prepared_[connection].erase(kSettings);
    set_up = std::move(settings_prepared);
  }
  if (failed(set_up)) {
    PQclear(PQexec(connection, "rollback"));
    forget_prepared_if_dropped(connection, set_up);
    checked(connection, std::move(set_up));
  }
  if (prepared.get() && failed(prepared)) {
    // Its failure is the statement's (a name that does not exist); it is prepared again next time.
    std::lock_guard lock(mutex_);
    prepared_[connection].erase(sql);
    statement = std::move(prepared);
  }
  if (failed(statement)) {
    // The commit was skipped after the failure, so the transaction is still open; without the
    // rollback, release would close the connection.
    PQclear(PQexec(connection, "rollback"));
    forget_prepared_if_dropped(connection, statement);
  }
  return statement;
}

void Pool::forget_prepared_if_dropped(PGconn* connection, const Result& failed) {
  const char* state = PQresultErrorField(failed.get(), PG_DIAG_SQLSTATE);
  // 26000 means the named statement doesn't exist. The connection's names are all forgotten, since
  // one DEALLOCATE ALL drops them together; this call still reports its failure.
  if (state && std::string_view(state) == "26000") {
    std::lock_guard lock(mutex_);
    prepared_.erase(connection);
  }
}

void Pool::with_owner_transaction(const std::function<bool(PGconn*)>& fn) {
  with_connection([&](PGconn* connection) {
    in_transaction(connection,
                   "begin; select set_config('statement_timeout', " +
                       literal(connection, statement_timeout_) + ", true)",
                   fn);
  });
}

bool Pool::reachable() {
  // A mutex of its own keeps a slow ping from holding up acquire and release.
  std::lock_guard lock(ping_mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Calls at 0.0 s and 0.4 s share one ping; a call at 1.2 s asks again.
  if (now - pinged_at_ >= std::chrono::seconds(1)) {
    std::vector<const char*> keys, values;
    for (auto& [k, v] : target_.params) {
      keys.push_back(k.c_str());
      values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    ping_ok_ = PQpingParams(keys.data(), values.data(), 1) == PQPING_OK;
    pinged_at_ = now;
  }
  return ping_ok_;
}

}  // namespace norvane::server::db
