#pragma once
// Pooled libpq connections and the per-request transaction as the caller.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "auth/caller.hpp"
#include "db/cluster.hpp"

namespace norvane::server::db {

// A failed statement with its SQL state ("23505" …).
struct Error : std::runtime_error {
  Error(std::string sqlstate_, std::string message, std::string detail_ = {},
        std::string hint_ = {})
      : std::runtime_error(std::move(message)),
        sqlstate(std::move(sqlstate_)),
        detail(std::move(detail_)),
        hint(std::move(hint_)) {}
  std::string sqlstate, detail, hint;
};

// The database cannot answer now (it is away, or every connection is busy past the wait):
// the request should be retried later. The message is meant for clients and names no path.
struct Unavailable : Error {
  Unavailable(std::string sqlstate_, std::string message)
      : Error(std::move(sqlstate_), std::move(message)) {}
};
Unavailable database_away();
// SQL states of Unavailable: "08006" away, "53300" busy.
bool is_unavailable(const std::string& sqlstate);
inline constexpr int kRetryAfterSeconds = 1;

class Result {
 public:
  explicit Result(PGresult* result) : result_(result, PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
  std::optional<std::string> optional_text(int row, int column) const {
    if (is_null(row, column)) return std::nullopt;
    return text(row, column);
  }
  PGresult* get() const { return result_.get(); }
  std::unique_ptr<PGresult, void (*)(PGresult*)> take() && { return std::move(result_); }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

// Runs one statement with text parameters (nullopt = SQL null); throws Error on failure,
// Unavailable when the connection is lost.
Result exec(PGconn* connection, const std::string& sql,
            const std::vector<std::optional<std::string>>& params = {});

struct PoolLimits {
  std::size_t max_connections = 16;
  std::chrono::milliseconds acquire_timeout{5000};  // then Unavailable "53300"
  std::chrono::milliseconds statement_timeout{0};   // in the transactions below; 0: none
  // Requests of one user, and of one client address, in the database at once (0: any).
  std::size_t per_user = 0;
  std::size_t per_address = 0;
};

class Pool;

// Whom a request's use of the database counts against, for as long as the request runs on
// this thread: from its first connection to its end it holds one of its user's and one of
// its address's shares of the pool, so no single caller can take every connection; their
// further requests wait for their own, and past the pool's wait get "try again". Empty
// names count against no one (the service, the server's own jobs).
class DatabaseShare {
 public:
  DatabaseShare(std::string user, std::string address);
  ~DatabaseShare();
  DatabaseShare(const DatabaseShare&) = delete;
  DatabaseShare& operator=(const DatabaseShare&) = delete;

 private:
  friend class Pool;
  std::string user_, address_;
  Pool* held_in_ = nullptr;
  DatabaseShare* outer_;
};

class Pool {
 public:
  Pool(ConnectionTarget target, PoolLimits limits);
  ~Pool();

  // fn runs with a connection of the owner role, outside any transaction.
  void with_connection(const std::function<void(PGconn*)>& fn);
  // fn runs in one transaction as the caller (role and JWT claims set locally); the
  // transaction commits when fn returns true and rolls back when it returns false or throws.
  void with_caller_transaction(const auth::Caller& caller, const std::function<bool(PGconn*)>& fn);
  // The same on a connection fn of with_connection holds.
  void caller_transaction(PGconn* connection, const auth::Caller& caller,
                          const std::function<bool(PGconn*)>& fn);
  // One reading statement as the caller in a single round trip, on a connection fn of
  // with_connection holds: the transaction, the caller's settings, the statement (prepared
  // once per connection for each text) and the commit go out together. Returns the
  // statement's own result, failed or not (the transaction is then rolled back); throws
  // Error when the caller's settings fail and Unavailable when the connection is lost.
  Result read_as_caller(PGconn* connection, const auth::Caller& caller, const std::string& sql,
                        const std::vector<std::optional<std::string>>& params);
  // The same as the owner role (auth and functions write what callers may not).
  void with_owner_transaction(const std::function<bool(PGconn*)>& fn);
  // Whether the database answers a ping now (asked at most once a second).
  bool reachable();
  // For a pool of its own to the same database (work that must not wait behind callers).
  const ConnectionTarget& target() const { return target_; }
  const PoolLimits& limits() const { return limits_; }

 private:
  friend class DatabaseShare;
  PGconn* acquire();
  bool share_free(const DatabaseShare& share) const;  // under mutex_
  void leave(const DatabaseShare& share);
  void release(PGconn* connection);
  void finish(PGconn* connection);  // under mutex_
  // The name of sql's prepared statement on connection, and whether it still needs preparing;
  // empty when the connection holds its share of prepared statements already.
  std::pair<std::string, bool> prepared_name(PGconn* connection, const std::string& sql);
  // After a statement failed because the session's prepared statements were dropped under
  // us (DEALLOCATE), they are prepared anew.
  void forget_prepared_if_dropped(PGconn* connection, const Result& failed);

  ConnectionTarget target_;
  PoolLimits limits_;
  std::string statement_timeout_;
  std::chrono::steady_clock::time_point pinged_at_{};
  bool ping_ok_ = true;
  std::mutex ping_mutex_;
  std::size_t open_ = 0;
  std::vector<PGconn*> idle_;
  std::unordered_map<PGconn*, std::unordered_map<std::string, std::string>> prepared_;
  std::uint64_t prepared_count_ = 0;
  std::unordered_map<std::string, std::size_t> users_in_, addresses_in_;
  std::mutex mutex_;
  std::condition_variable available_;
};

}  // namespace norvane::server::db
