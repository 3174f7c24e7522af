#pragma once
// The query-string grammar of the table interface: select lists, filters, logic groups,
// ordering and column lists. Pure text in, syntax tree out; malformed text is PGRST100.
#include <string>
#include <string_view>
#include <vector>

#include "ast.hpp"

namespace norvane::server::rest::grammar {

std::vector<SelectItem> parse_select(std::string_view text);
// "eq.5", "not.in.(1,2)", "fts(english).cat" — the value of a `column=` parameter.
Predicate parse_predicate(std::string_view text);
Field parse_field(std::string_view text);
// The value of `or=` / `and=`: "(a.eq.1,and(b.gt.2,c.is.null))".
Condition parse_logic(std::string_view text, bool conjunction, bool negated);
std::vector<OrderTerm> parse_order(std::string_view text);
// `columns=` and `on_conflict=`: names, optionally double-quoted.
std::vector<std::string> parse_column_list(std::string_view text, std::string_view parameter);

const char* operator_name(Operator op);

}  // namespace norvane::server::rest::grammar
