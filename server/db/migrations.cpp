/*
 * Brings a database schema up to date from a folder of numbered SQL files. The files are sorted by
 * name, compared with a table of names already applied, and the rest run in order on one pooled
 * connection. A failing file stops the run, while those before it stay committed.
 */
#include "db/migrations.hpp"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace norvane::server::db {

namespace fs = std::filesystem;

std::vector<fs::path> migration_files(const fs::path& folder) {
  static const std::regex pattern(R"(\d{3}_[A-Za-z0-9_\-]+\.sql)");
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), pattern))
      files.push_back(entry.path());
  // Three fixed digits make text order equal number order: "002_b.sql" comes before "010_a.sql".
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  return files;
}

std::vector<std::string> apply_migrations(Pool& pool, const fs::path& folder) {
  auto files = migration_files(folder);
  if (files.empty()) throw std::runtime_error("no migrations found in " + folder.string());
  std::vector<std::string> applied;
  pool.with_connection([&](PGconn* connection) {
    // Two servers starting at once against one database take turns.
    exec(connection, "select pg_advisory_lock(724011)");
    try {
      exec(connection, "create schema if not exists norvane_meta");
      exec(connection,
           "create table if not exists norvane_meta.migrations (name text primary key, "
           "applied_at timestamptz not null default now())");
      for (const auto& file : files) {
        auto name = file.filename().string();
        if (exec(connection, "select 1 from norvane_meta.migrations where name = $1", {name})
                .rows() > 0)
          continue;
        std::ifstream in(file, std::ios::binary);
        std::stringstream sql;
        sql << in.rdbuf();
        exec(connection, "begin");
        // PQexec takes a file with several statements, which exec's parameterised call would
        // refuse. An empty file gives neither accepted status and so fails.
        PGresult* result = PQexec(connection, sql.str().c_str());
        bool ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        std::string message = ok ? "" : PQresultErrorMessage(result);
        PQclear(result);
        if (!ok) {
          PQclear(PQexec(connection, "rollback"));
          throw std::runtime_error("migration " + name + " failed: " + message);
        }
        // Recorded in the open transaction, so that the name and the file's changes commit
        // together.
        exec(connection, "insert into norvane_meta.migrations (name) values ($1)", {name});
        exec(connection, "commit");
        applied.push_back(name);
      }
    } catch (...) {
      // The lock belongs to the session, which outlives this call in the pool, so it is released
      // on failure too; the plain PQexec keeps the original exception.
      PQclear(PQexec(connection, "select pg_advisory_unlock(724011)"));
      throw;
    }
    exec(connection, "select pg_advisory_unlock(724011)");
  });
  return applied;
}

}  // namespace norvane::server::db
