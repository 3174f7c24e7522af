/*
 * Turns reload notices that have arrived on a connection into a stale mark on the schema cache.
 * LISTEN is sent only when mark_listening returns true for that connection.
 */
#include "reload_notices.hpp"

#include <cstring>
#include <memory>

namespace norvane::server::rest {

void drain_received_notices(PGconn* connection, SchemaCache& cache) {
  PQconsumeInput(connection);
  while (PGnotify* notice = PQnotifies(connection)) {
    // PQnotifies hands ownership of each notice to the caller, so it is freed on every pass of the
    // loop.
    std::unique_ptr<PGnotify, decltype(&PQfreemem)> guard(notice, &PQfreemem);
    if (std::strcmp(notice->relname, kReloadChannel) == 0 &&
        (notice->extra[0] == '\0' || std::strcmp(notice->extra, "reload schema") == 0)) {
      cache.invalidate();
    }
  }
}

bool drain_reload_notices(PGconn* connection, SchemaCache& cache) {
  drain_received_notices(connection, cache);
  if (!cache.mark_listening(connection)) return false;
  // Inside a savepoint: where LISTEN is refused (a standby) the request still runs.
  std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexec(connection, "SAVEPOINT pgrst_listen; LISTEN pgrst; RELEASE SAVEPOINT pgrst_listen"), &PQclear);
  if (PQresultStatus(result.get()) == PGRES_COMMAND_OK) return true;
  // A failed statement aborts the transaction; going back to the savepoint makes it usable again
  // for the request.
  PQclear(PQexec(connection, "ROLLBACK TO SAVEPOINT pgrst_listen"));
  cache.forget_listening(connection);
  return false;
}

}  // namespace norvane::server::rest
