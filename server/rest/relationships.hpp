#pragma once
// How an embedded resource reaches its parent: by one foreign key in either direction, or
// through a junction table holding keys to both. Resolved from the schema picture alone.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schema_cache.hpp"

namespace norvane::server::rest {

struct Relationship {
  const Relation* target = nullptr;
  std::vector<std::pair<std::string, std::string>> join;  // (target column, parent column)
  bool to_one = false;
  struct Junction {
    const Relation* relation = nullptr;
    std::vector<std::pair<std::string, std::string>> to_target;  // (junction column, target column)
    std::vector<std::pair<std::string, std::string>> to_parent;  // (junction column, parent column)
  };
  std::optional<Junction> junction;
};

// `name` is a table, a foreign-key column of the parent or a constraint name; `hint` (after
// '!') picks one of several. Throws MissingName (PGRST200) or RestError (PGRST201).
Relationship find_relationship(const Schema& schema, const Relation& parent, const std::string& name,
                               const std::string& hint);

}  // namespace norvane::server::rest
