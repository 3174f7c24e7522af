/*
 * Reads the catalogue with one query and turns its JSON answer into a Schema that requests share.
 * load_schema builds a fresh Schema without touching the cache; SchemaCache then wraps it in a
 * shared_ptr to const and swaps it in under mutex_. A request that already holds the old pointer
 * keeps a whole, unchanged picture until it lets go. stale_ starts true, so the first current()
 * loads unless a picture was installed before. load() takes mutex_ itself, so it must not be
 * called with the lock held.
 */
#include "schema_cache.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "sql.hpp"

namespace norvane::server::rest {
namespace {

// Everything the planner needs, as one JSON document built by the catalogue itself.
constexpr const char* kCatalogueQuery = R"SQL(
with names(nsp) as (select unnest($1::text[]))
select json_build_object(
  'relations', (
    select coalesce(json_agg(json_build_object(
      'schema', n.nspname, 'name', c.relname, 'kind', c.relkind,
      'columns', (
        select coalesce(json_agg(json_build_object(
          'name', a.attname, 'type', format_type(a.atttypid, a.atttypmod),
          'nullable', not a.attnotnull, 'default', pg_get_expr(d.adbin, d.adrelid),
          'generated', a.attgenerated <> '' or a.attidentity = 'a') order by a.attnum), '[]')
        from pg_attribute a
        left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
        where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped),
      'keys', (
        select coalesce(json_agg(json_build_object(
          'primary', k.contype = 'p',
          'columns', (select json_agg(att.attname order by u.ord)
                      from unnest(k.conkey) with ordinality u(num, ord)
                      join pg_attribute att on att.attrelid = k.conrelid and att.attnum = u.num))), '[]')
        from pg_constraint k where k.conrelid = c.oid and k.contype in ('p', 'u')))), '[]')
    from pg_class c join pg_namespace n on n.oid = c.relnamespace
    where n.nspname in (select nsp from names) and c.relkind in ('r', 'v', 'm', 'p', 'f', 'c')),
  'foreign_keys', (
    select coalesce(json_agg(json_build_object(
      'name', k.conname, 'from_schema', fn.nspname, 'from_table', fc.relname,
      'from_columns', (select json_agg(att.attname order by u.ord)
                       from unnest(k.conkey) with ordinality u(num, ord)
                       join pg_attribute att on att.attrelid = k.conrelid and att.attnum = u.num),
      'to_schema', tn.nspname, 'to_table', tc.relname,
      'to_columns', (select json_agg(att.attname order by u.ord)
                     from unnest(k.confkey) with ordinality u(num, ord)
                     join pg_attribute att on att.attrelid = k.confrelid and att.attnum = u.num))), '[]')
    from pg_constraint k
    join pg_class fc on fc.oid = k.conrelid join pg_namespace fn on fn.oid = fc.relnamespace
    join pg_class tc on tc.oid = k.confrelid join pg_namespace tn on tn.oid = tc.relnamespace
    where k.contype = 'f' and fn.nspname in (select nsp from names) and tn.nspname in (select nsp from names)),
  'functions', (
    select coalesce(json_agg(json_build_object(
      'schema', n.nspname, 'name', p.proname, 'returns_set', p.proretset,
      'return_type', format_type(p.prorettype, null),
      'return_kind', case when p.prorettype = 'void'::regtype then 'void'
                          when t.typtype = 'c' then 'composite'
                          when p.prorettype = 'record'::regtype then 'record'
                          else 'scalar' end,
      'return_schema', rn.nspname, 'return_relation', rc.relname,
      'arg_names', coalesce(p.proargnames, array[]::text[]),
      'arg_modes', coalesce(p.proargmodes::text[], array[]::text[]),
      'arg_types', (select coalesce(json_agg(format_type(x, null) order by o), '[]')
                    from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) with ordinality u(x, o)),
      'input_count', p.pronargs, 'default_count', p.pronargdefaults,
      'variadic', p.provariadic <> 0)), '[]')
    from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    left join pg_type t on t.oid = p.prorettype
    left join pg_class rc on rc.oid = t.typrelid and t.typtype = 'c'
    left join pg_namespace rn on rn.oid = rc.relnamespace
    where n.nspname in (select nsp from names) and p.prokind = 'f')
)::text
)SQL";

// json_agg over no rows gives JSON null, which comes back here as an empty list. A null element
// becomes an empty string instead of being dropped, so positions still line up between parallel
// arrays.
std::vector<std::string> strings(const nlohmann::json& j) {
  std::vector<std::string> out;
  if (j.is_array())
    for (const auto& v : j) out.push_back(v.is_string() ? v.get<std::string>() : "");
  return out;
}

// Splits the catalogue's parallel argument arrays into inputs and result columns. The index i runs
// over all arguments, while input_index counts inputs alone, because the catalogue counts defaults
// over inputs.
Function read_function(const nlohmann::json& j) {
  Function f;
  f.schema = j["schema"];
  f.name = j["name"];
  f.returns_set = j["returns_set"];
  f.return_type = j["return_type"];
  f.variadic = j["variadic"];
  std::string kind = j["return_kind"];
  f.returns = kind == "void"        ? Function::Returns::void_type
              : kind == "composite" ? Function::Returns::composite
              : kind == "record"    ? Function::Returns::record
                                    : Function::Returns::scalar;
  // The query joins a relation just for composite results; for other kinds both keys are null and
  // the fields keep their initial values.
  if (j["return_relation"].is_string()) {
    f.return_relation = j["return_relation"].get<std::string>();
    f.return_schema = j["return_schema"];
  }
  // names and modes can be shorter than types: the catalogue holds null when no argument is named
  // or all are plain inputs, and the query turns that into an empty array.
  auto names = strings(j["arg_names"]);
  auto modes = strings(j["arg_modes"]);
  auto types = strings(j["arg_types"]);
  int inputs = j["input_count"];
  int defaults = j["default_count"];
  int input_index = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    std::string mode = i < modes.size() ? modes[i] : "i";
    std::string name = i < names.size() ? names[i] : "";
    if (mode == "i" || mode == "b" || mode == "v") {
      // Defaults belong to the last inputs. With 3 inputs and 1 default, inputs - defaults is 2,
      // so input_index 0 and 1 are required and 2 has a default.
      f.arguments.push_back({name, types[i], input_index >= inputs - defaults});
      ++input_index;
    }
    // Mode b is an input and a result column at once, so it passes this test as well as the one
    // above.
    if (mode == "o" || mode == "b" || mode == "t") f.out_columns.push_back({name, types[i], true, {}, false});
  }
  return f;
}

}  // namespace

// Compares names exactly, case included. The pointer refers into columns, so it holds as long as
// the Relation lives and columns is not changed.
const Column* Relation::column(const std::string& column_name) const {
  for (const auto& c : columns)
    if (c.name == column_name) return &c;
  return nullptr;
}

const Relation* Schema::relation(const std::string& schema, const std::string& name) const {
  auto it = relations.find({schema, name});
  return it == relations.end() ? nullptr : &it->second;
}

// Gives the overloads under one name, or an empty list. As with relation(), the pointers refer
// into this Schema, so a caller has to keep the shared_ptr it got from the cache while using them.
std::vector<const Function*> Schema::functions_named(const std::string& schema, const std::string& name) const {
  std::vector<const Function*> out;
  auto [begin, end] = functions.equal_range({schema, name});
  for (auto it = begin; it != end; ++it) out.push_back(&it->second);
  return out;
}

Schema load_schema(PGconn* connection, const std::vector<std::string>& exposed) {
  std::string names = array_literal(exposed);
  const char* values[] = {names.c_str()};
  PGresult* result = PQexecParams(connection, kCatalogueQuery, 1, nullptr, values, nullptr, nullptr, 0);
  // Frees the result on the throw below, and also when parsing or a field conversion throws.
  std::unique_ptr<PGresult, decltype(&PQclear)> guard(result, &PQclear);
  if (PQresultStatus(result) != PGRES_TUPLES_OK) {
    throw std::runtime_error(std::string("schema cache: catalogue query failed: ") + PQerrorMessage(connection));
  }
  auto doc = nlohmann::json::parse(PQgetvalue(result, 0, 0));
  Schema schema;
  schema.exposed = exposed;
  for (const auto& r : doc["relations"]) {
    Relation rel;
    rel.schema = r["schema"];
    rel.name = r["name"];
    rel.kind = r["kind"].get<std::string>().at(0);
    for (const auto& c : r["columns"]) {
      rel.columns.push_back({c["name"], c["type"], c["nullable"],
                             c["default"].is_string() ? std::optional<std::string>(c["default"]) : std::nullopt,
                             c["generated"]});
    }
    for (const auto& k : r["keys"]) {
      auto cols = strings(k["columns"]);
      // Copied, not moved, because the same list goes into unique_keys next.
      if (k["primary"]) rel.primary_key = cols;
      rel.unique_keys.push_back(std::move(cols));
    }
    // The key copies both strings, and std::move is only a cast: rel is emptied inside emplace,
    // after the key exists, so the order in which the arguments are evaluated does not matter.
    schema.relations.emplace(std::pair{rel.schema, rel.name}, std::move(rel));
  }
  // The query keeps a foreign key only when both ends lie in exposed schemas. Both column lists
  // follow the constraint's order, so from_columns[i] pairs with to_columns[i].
  for (const auto& k : doc["foreign_keys"]) {
    schema.foreign_keys.push_back({k["name"], k["from_schema"], k["from_table"], strings(k["from_columns"]),
                                   k["to_schema"], k["to_table"], strings(k["to_columns"])});
  }
  for (const auto& f : doc["functions"]) {
    Function fn = read_function(f);
    schema.functions.emplace(std::pair{fn.schema, fn.name}, std::move(fn));
  }
  return schema;
}

SchemaCache::SchemaCache(std::vector<std::string> exposed_schemas) : exposed_(std::move(exposed_schemas)) {}

// Queries before locking, so readers are not held up by the catalogue. If the query throws, the
// old picture and the stale mark stay as they were.
void SchemaCache::load(PGconn* connection) {
  auto fresh = std::make_shared<const Schema>(load_schema(connection, exposed_));
  std::lock_guard lock(mutex_);
  schema_ = std::move(fresh);
  stale_.store(false);
}

void SchemaCache::install(Schema schema) {
  auto fresh = std::make_shared<const Schema>(std::move(schema));
  std::lock_guard lock(mutex_);
  schema_ = std::move(fresh);
  stale_.store(false);
}

std::shared_ptr<const Schema> SchemaCache::current(PGconn* connection) {
  // Has to come before the lock: load() locks mutex_, which is not recursive.
  if (stale_.load()) load(connection);
  std::lock_guard lock(mutex_);
  return schema_;
}

// Misses at 0, 60 and 120 ms give a reload, null and a reload. Other loads do not move
// last_miss_reload_, so they neither use up nor extend the window.
std::shared_ptr<const Schema> SchemaCache::reload_after_miss(PGconn* connection) {
  auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (now - last_miss_reload_ < std::chrono::milliseconds(100)) return nullptr;
    // Claimed before the query runs, so a second miss arriving meanwhile gets null instead of
    // querying too. A load that throws still uses up the window.
    last_miss_reload_ = now;
  }
  load(connection);
  std::lock_guard lock(mutex_);
  return schema_;
}

bool SchemaCache::mark_listening(const PGconn* connection) {
  std::lock_guard lock(mutex_);
  return listening_.insert(connection).second;
}

// Never loads: a stale picture just answers false, and the caller has to go through current().
bool SchemaCache::ready_on(const PGconn* connection) {
  if (stale_.load()) return false;
  std::lock_guard lock(mutex_);
  return listening_.contains(connection);
}

// Connections are known by address alone. One that closes must be forgotten, or a later connection
// at the same address would count as listening. Forgetting an unknown one does nothing.
void SchemaCache::forget_listening(const PGconn* connection) {
  std::lock_guard lock(mutex_);
  listening_.erase(connection);
}

}  // namespace norvane::server::rest
