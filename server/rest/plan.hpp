#pragma once
// Stage two: the syntax tree checked against the schema picture and completed (targets,
// relationships, columns, argument types, row limits). Every name that later reaches SQL
// has been found in the catalogue here.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "request.hpp"
#include "schema_cache.hpp"

namespace norvane::server::rest {

inline constexpr long long kMaxRows = 1000;

struct OutputColumn {
  std::string key;  // JSON key of the output
  Field field;
  std::string cast;
};

// One resource read: the target or the mutated rows at the root, embedded relations below.
struct ReadNode {
  const Relation* relation = nullptr;
  std::string alias;  // SQL alias "t0", "t1", ...
  struct Output {
    enum class Kind { star, column, embed } kind;
    OutputColumn column;
    size_t embed = 0;
  };
  std::vector<Output> outputs;
  std::vector<ReadNode> embeds;
  // Embedded nodes: the JSON key, how they join their parent and whether they are one row.
  std::string key;
  std::vector<std::pair<std::string, std::string>> join;  // (own column, parent column)
  // Many-to-many: the embedded rows reach the parent through a junction table.
  struct Junction {
    const Relation* relation = nullptr;
    std::string alias;
    std::vector<std::pair<std::string, std::string>> to_child;   // (junction column, own column)
    std::vector<std::pair<std::string, std::string>> to_parent;  // (junction column, parent column)
  };
  std::optional<Junction> junction;
  bool to_one = false;
  bool inner = false;           // the parent keeps only rows with a match
  std::optional<bool> present;  // `rel=is.null` (false) / `rel=not.is.null` (true)
  std::vector<Condition> conditions;
  std::vector<OrderTerm> order;
  std::optional<long long> limit;
  long long offset = 0;
};

struct WriteSpec {
  std::vector<const Column*> columns;
  bool missing_default = false;
  Resolution resolution = Resolution::none;
  std::vector<std::string> conflict_columns;
  std::string payload;  // JSON array of rows (insert) or one object (update)
};

struct CallSpec {
  const Function* function = nullptr;
  std::vector<const Argument*> arguments;  // in the order given to the procedure
  bool whole_body = false;                 // one unnamed json/jsonb argument takes the body
  std::string arguments_json;
  enum class Shape { rows, single_row, scalars, scalar, nothing } shape = Shape::rows;
  std::shared_ptr<const Relation> result;  // the columns of row-shaped results
};

struct Plan {
  Action action = Action::read;
  ReadNode root;
  std::optional<WriteSpec> write;
  std::optional<CallSpec> call;
  bool count_exact = false;
  bool head = false;
  MediaType media = MediaType::json;
  bool strip_nulls = false;
  ReturnMode return_mode = ReturnMode::representation;
};

// Throws RestError; MissingName when a name is not in the picture, so the caller may
// reload the picture once and plan again.
Plan make_plan(const ApiRequest& request, const Schema& schema);

}  // namespace norvane::server::rest
