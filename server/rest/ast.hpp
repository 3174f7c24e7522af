#pragma once
// The syntax tree of a request's query string: what the caller asked for, unchecked.
#include <optional>
#include <string>
#include <vector>

namespace norvane::server::rest {

struct JsonStep {
  bool as_text = false;  // ->> rather than ->
  std::string key;
  bool is_index = false;  // an array position such as ->0
};

struct Field {
  std::string name;
  std::vector<JsonStep> json_path;
};

enum class JoinType { left, inner };

struct SelectItem {
  enum class Kind { star, column, embed } kind = Kind::column;
  std::string alias;  // empty: the column's (or last JSON key's, or relation's) own name
  Field field;        // column
  std::string cast;   // column, e.g. "text"
  std::string relation;  // embed: table, foreign-key column or constraint name
  std::string hint;      // embed: after '!'
  JoinType join = JoinType::left;
  std::vector<SelectItem> children;  // embed
};

enum class Operator {
  eq, neq, gt, gte, lt, lte, like, ilike, match, imatch, is, isdistinct, in,
  cs, cd, ov, sl, sr, nxl, nxr, adj, fts, plfts, phfts, wfts
};
enum class Quantifier { none, any, all };

struct Predicate {
  bool negated = false;
  Operator op = Operator::eq;
  Quantifier quantifier = Quantifier::none;
  std::string language;             // full-text search configuration
  std::string value;                // single value
  std::vector<std::string> values;  // in (...), like(any) {...}
};

// A filter or an and/or group of conditions.
struct Condition {
  enum class Kind { filter, group } kind = Kind::filter;
  Field field;
  Predicate predicate;
  bool negated = false;      // group
  bool conjunction = true;   // group: and / or
  std::vector<Condition> children;
};

enum class Direction { unspecified, asc, desc };
enum class NullsOrder { unspecified, first, last };

struct OrderTerm {
  Field field;
  Direction direction = Direction::unspecified;
  NullsOrder nulls = NullsOrder::unspecified;
};

// Filters, ordering and paging apply to the top resource (empty path) or an embedded one.
using EmbedPath = std::vector<std::string>;

template <typename T>
struct Scoped {
  EmbedPath path;
  T value;
};

}  // namespace norvane::server::rest
