#pragma once
// A picture of the exposed schemas taken from the catalogue: relations, columns, keys,
// foreign keys and procedures. Requests are checked against it; it is reloaded on
// demand (`NOTIFY pgrst, 'reload schema'`, after migrations), never per request.
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace norvane::server::rest {

struct Column {
  std::string name;
  std::string type;  // format_type()
  bool nullable = true;
  std::optional<std::string> default_sql;  // catalogue text of the default expression
  bool generated = false;                  // generated or identity always: never written
};

struct Relation {
  std::string schema;
  std::string name;
  char kind = 'r';  // r table, v view, m materialized view, p partitioned, f foreign, c composite type
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  std::vector<std::vector<std::string>> unique_keys;  // primary key included

  const Column* column(const std::string& column_name) const;
  bool queryable() const { return kind != 'c'; }
};

struct ForeignKey {
  std::string name;
  std::string from_schema, from_table;
  std::vector<std::string> from_columns;
  std::string to_schema, to_table;
  std::vector<std::string> to_columns;
};

struct Argument {
  std::string name;
  std::string type;
  bool has_default = false;
};

struct Function {
  std::string schema;
  std::string name;
  std::vector<Argument> arguments;  // input arguments, in order
  bool returns_set = false;
  enum class Returns { scalar, composite, record, void_type } returns = Returns::scalar;
  std::string return_type;                  // scalar: format_type() of the result
  std::optional<std::string> return_relation;  // composite: the relation (schema-qualified by return_schema)
  std::string return_schema;
  std::vector<Column> out_columns;  // record: OUT / TABLE columns
  bool variadic = false;
};

struct Schema {
  std::vector<std::string> exposed;
  std::map<std::pair<std::string, std::string>, Relation> relations;
  std::vector<ForeignKey> foreign_keys;
  std::multimap<std::pair<std::string, std::string>, Function> functions;

  const Relation* relation(const std::string& schema, const std::string& name) const;
  std::vector<const Function*> functions_named(const std::string& schema, const std::string& name) const;
};

// One query over the catalogue, in whatever transaction `connection` is in.
Schema load_schema(PGconn* connection, const std::vector<std::string>& exposed);

class SchemaCache {
 public:
  explicit SchemaCache(std::vector<std::string> exposed_schemas = {"public"});

  // Replaces the picture now; throws std::runtime_error when the catalogue query fails.
  void load(PGconn* connection);
  // Installs a ready picture (tests, or a loader of the caller's own).
  void install(Schema schema);
  // The next request reloads before it is planned.
  void invalidate() { stale_.store(true); }

  // The current picture, reloading first if invalidated or never loaded.
  std::shared_ptr<const Schema> current(PGconn* connection);
  // A request named something the picture lacks: reload at most every 100 ms, so a
  // migration applied moments ago is seen and a flood of unknown names stays cheap.
  // Returns the new picture, or null when no reload happened.
  std::shared_ptr<const Schema> reload_after_miss(PGconn* connection);

  const std::vector<std::string>& exposed_schemas() const { return exposed_; }

  // Connections that listen for reload notices: mark returns false when already marked.
  bool mark_listening(const PGconn* connection);
  // Whether a request on connection can be planned without a query: the picture is current
  // and the connection listens for reloads.
  bool ready_on(const PGconn* connection);
  void forget_listening(const PGconn* connection);

 private:
  std::vector<std::string> exposed_;
  std::mutex mutex_;
  std::shared_ptr<const Schema> schema_;
  std::atomic<bool> stale_{true};
  std::chrono::steady_clock::time_point last_miss_reload_{};
  std::set<const PGconn*> listening_;
};

}  // namespace norvane::server::rest
