#pragma once
// `NOTIFY pgrst, 'reload schema'` reaches every pooled connection that listens; each
// request drains what its connection received, so no extra connection or thread is needed.
#include <libpq-fe.h>

#include "schema_cache.hpp"

namespace norvane::server::rest {

inline constexpr const char* kReloadChannel = "pgrst";

// Marks the cache stale when `connection` has received a reload notice. Returns true when
// it also issued LISTEN on this connection (effective once the transaction commits).
bool drain_reload_notices(PGconn* connection, SchemaCache& cache);
// The same for a connection that already listens: it sends nothing.
void drain_received_notices(PGconn* connection, SchemaCache& cache);

}  // namespace norvane::server::rest
