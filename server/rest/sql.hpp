#pragma once
// Stage three: a plan rendered as one parameterised statement. Identifiers are quoted,
// values travel as parameters; the statement answers one row (total, page_total, body), or
// for writes that return nothing, only its count of affected rows.
#include <optional>
#include <string>
#include <vector>

#include "plan.hpp"

namespace norvane::server::rest {

struct Statement {
  std::string sql;
  std::vector<std::optional<std::string>> params;  // text format; nullopt is SQL NULL
  bool affected_rows_only = false;
};

Statement render(const Plan& plan);

std::string quote_identifier(const std::string& name);
std::string quote_literal(const std::string& text);
// {"a","b"}: a text array literal whose elements the server casts to the column's type.
std::string array_literal(const std::vector<std::string>& items);

}  // namespace norvane::server::rest
