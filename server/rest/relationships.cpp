/*
 * Works out how an embedded resource joins its parent by scanning the schema's foreign keys.
 * Direct keys in both directions come first, narrowed by the hint, and a junction table is sought
 * only when none of them is left. Exactly one route must remain: several end in a 300 that lists
 * the choices, none in a MissingName. A direct result fills `join`, one through a junction fills
 * `junction` and leaves `join` empty.
 */
#include "relationships.hpp"

#include <algorithm>

#include "error.hpp"

namespace norvane::server::rest {
namespace {

// `names` are what a hint after '!' may name to choose one.
[[noreturn]] void ambiguous(const Relation& parent, const std::string& name, const std::string& kind,
                            const std::vector<std::string>& names) {
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
  // The example in the hint uses names.front(), so callers must pass at least one name.
  fail(300, "PGRST201",
       "Could not embed because more than one relationship was found for '" + parent.name + "' and '" + name + "'",
       "Candidate " + kind + ": " + list,
       "Try naming one of the " + kind + " (" + list + ") after '!', e.g. '" + name + "!" + names.front() + "'");
}

struct Candidate {
  const ForeignKey* key;
  bool forward;  // the parent holds the foreign key: the embedded row is one row
};

// Takes a copy to sort, so column order is irrelevant: a unique key (b, a) matches {a, b}. Only
// the exact set counts; a unique key on a alone does not match {a, b}.
bool is_unique(const Relation& relation, std::vector<std::string> columns) {
  std::sort(columns.begin(), columns.end());
  for (auto key : relation.unique_keys) {
    std::sort(key.begin(), key.end());
    if (key == columns) return true;
  }
  return false;
}

// A hint may be the constraint's name or the column at either end. Columns count only for
// single-column keys, so a composite key can be chosen by its name alone.
bool hint_matches(const Candidate& c, const std::string& hint) {
  if (hint.empty()) return true;
  const auto& own = c.forward ? c.key->from_columns : c.key->to_columns;
  const auto& other = c.forward ? c.key->to_columns : c.key->from_columns;
  return c.key->name == hint || (own.size() == 1 && own[0] == hint) || (other.size() == 1 && other[0] == hint);
}

// parent <- junction -> target, each side by its own foreign key; the hint may name the
// junction table or either key.
std::optional<Relationship> many_to_many(const Schema& schema, const Relation& parent, const std::string& name,
                                         const std::string& hint) {
  struct Route {
    const ForeignKey* to_parent;
    const ForeignKey* to_target;
  };
  std::vector<Route> routes;
  for (const auto& a : schema.foreign_keys) {
    if (a.to_schema != parent.schema || a.to_table != parent.name) continue;
    for (const auto& b : schema.foreign_keys) {
      // Both keys must sit in the same table yet be different keys, or one key would serve as both
      // sides of the junction.
      if (&a == &b || b.from_schema != a.from_schema || b.from_table != a.from_table) continue;
      if (b.to_schema != parent.schema || b.to_table != name) continue;
      if (hint.empty() || hint == a.from_table || hint == a.name || hint == b.name) routes.push_back({&a, &b});
    }
  }
  if (routes.empty()) return std::nullopt;
  if (routes.size() > 1) {
    std::vector<std::string> names;
    for (const auto& r : routes) names.push_back(r.to_parent->from_table);
    ambiguous(parent, name, "junction tables", names);
  }
  const Route& r = routes.front();
  Relationship out;
  out.target = schema.relation(r.to_target->to_schema, r.to_target->to_table);
  Relationship::Junction junction;
  junction.relation = schema.relation(r.to_parent->from_schema, r.to_parent->from_table);
  // A foreign key may mention a table that the schema picture does not hold; the caller then
  // reports the relationship as not found.
  if (!out.target || !junction.relation) return std::nullopt;
  // Composite keys are paired by position. `to_one` keeps its default of false, so the embed is a
  // list.
  for (size_t i = 0; i < r.to_target->from_columns.size(); ++i)
    junction.to_target.emplace_back(r.to_target->from_columns[i], r.to_target->to_columns[i]);
  for (size_t i = 0; i < r.to_parent->from_columns.size(); ++i)
    junction.to_parent.emplace_back(r.to_parent->from_columns[i], r.to_parent->to_columns[i]);
  out.junction = std::move(junction);
  return out;
}

[[noreturn]] void not_found(const Relation& parent, const std::string& name, const std::string& hint) {
  throw MissingName(ApiError{
      400, "PGRST200",
      "Could not find a relationship between '" + parent.name + "' and '" + name + "' in the schema cache",
      "Searched for a foreign key relationship between '" + parent.name + "' and '" + name +
          (hint.empty() ? "" : "' using the hint '" + hint) + "' in the schema '" + parent.schema +
          "', but no matches were found.",
      std::nullopt});
}

}  // namespace

Relationship find_relationship(const Schema& schema, const Relation& parent, const std::string& name,
                               const std::string& hint) {
  std::vector<Candidate> found;
  for (const auto& fk : schema.foreign_keys) {
    bool from_parent = fk.from_schema == parent.schema && fk.from_table == parent.name;
    bool to_parent = fk.to_schema == parent.schema && fk.to_table == parent.name;
    // Lets a parent be embedded through its own column, e.g. `author_id`, when that column alone
    // forms the key.
    bool named_column = fk.from_columns.size() == 1 && fk.from_columns[0] == name;
    if (from_parent && (fk.to_table == name || fk.name == name || named_column)) found.push_back({&fk, true});
    // Not an else: a key from a table to itself passes both tests and is entered once for each
    // direction.
    if (to_parent && (fk.from_table == name || fk.name == name)) found.push_back({&fk, false});
  }
  // Done before the emptiness check, so a hint that names a junction table removes the direct keys
  // and lets many_to_many take over.
  std::erase_if(found, [&](const Candidate& c) { return !hint_matches(c, hint); });
  if (found.empty()) {
    if (auto through = many_to_many(schema, parent, name, hint)) return std::move(*through);
    not_found(parent, name, hint);
  }
  // A hinted self-reference matches both directions of one key: it names the referenced row.
  if (!hint.empty() && found.size() == 2 && found[0].key == found[1].key) {
    std::erase_if(found, [](const Candidate& c) { return !c.forward; });
  }
  // A self-reference without a hint still has both its directions here and is reported as
  // ambiguous.
  if (found.size() > 1) {
    std::vector<std::string> names;
    for (const auto& c : found) names.push_back(c.key->name);
    ambiguous(parent, name, "foreign keys", names);
  }
  const Candidate& c = found.front();
  Relationship out;
  out.target = schema.relation(c.forward ? c.key->to_schema : c.key->from_schema,
                               c.forward ? c.key->to_table : c.key->from_table);
  if (!out.target) not_found(parent, name, hint);
  // Here `own` is the target's side, the opposite of hint_matches. With books.author_id pointing
  // at authors.id and books as parent, the pair is (id, author_id).
  const auto& own = c.forward ? c.key->to_columns : c.key->from_columns;
  const auto& theirs = c.forward ? c.key->from_columns : c.key->to_columns;
  for (size_t i = 0; i < own.size(); ++i) out.join.emplace_back(own[i], theirs[i]);
  // Seen from the referenced table there are many rows, unless the key's columns are unique in the
  // target, as with one profile per user.
  out.to_one = c.forward || is_unique(*out.target, c.key->from_columns);
  return out;
}

}  // namespace norvane::server::rest
