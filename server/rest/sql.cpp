/*
 * Builds the SQL text of a Plan by walking its tree of read nodes, collecting values as numbered
 * parameters on the way. Reads, writes and procedure calls each prepare a row source, and
 * final_select wraps it into the one-row answer; writes without a representation skip that
 * wrapper. Filters, embedded rows and existence tests call each other recursively, so nesting in
 * the plan becomes nested subqueries. The quoting helpers at the end are shared with the catalogue
 * loader.
 */
#include "sql.hpp"

#include "grammar.hpp"

namespace norvane::server::rest {
namespace {

// Serves one rendering: render() moves params_ out at the end. A piece of SQL that calls param()
// belongs in the final text exactly once for each time it was built, because its markers point at
// slots in params_.
class Renderer {
 public:
  explicit Renderer(const Plan& plan) : plan_(plan) {}

  Statement render() {
    std::string sql;
    switch (plan_.action) {
      // C++ does not fix which of the two arguments is built first, so the numbering may come out
      // either way. Each marker still matches its value, since param() stores and numbers in one
      // step.
      case Action::read: sql = final_select(rows(plan_.root, source(plan_.root)), count_query()); break;
      case Action::call: sql = call(); break;
      default: sql = mutation(); break;
    }
    return {std::move(sql), std::move(params_), affected_rows_only_};
  }

 private:
  // Markers count from 1: the first value stored is $1, the next $2. nullopt is bound as SQL NULL.
  std::string param(std::optional<std::string> value) {
    params_.push_back(std::move(value));
    return "$" + std::to_string(params_.size());
  }

  std::string table(const Relation& r) const { return quote_identifier(r.schema) + "." + quote_identifier(r.name); }
  std::string source(const ReadNode& node) const { return table(*node.relation) + " AS " + quote_identifier(node.alias); }

  std::string column(const ReadNode& node, const std::string& name) const {
    return quote_identifier(node.alias) + "." + quote_identifier(name);
  }

  // Keys are quoted as literals, while index steps are written bare, so step.key must then be an
  // integer. For alias t, column data, key a and then index -1 as text, the result is
  // "t"."data"->'a'->>(-1).
  std::string field(const ReadNode& node, const Field& f) {
    std::string out = column(node, f.name);
    for (const auto& step : f.json_path) {
      out += step.as_text ? "->>" : "->";
      // "->-1" would lex as one operator: negative positions go in parentheses.
      out += !step.is_index ? quote_literal(step.key) : step.key[0] == '-' ? "(" + step.key + ")" : step.key;
    }
    return out;
  }

  // Filters -----------------------------------------------------------------------------

  std::string predicate(const ReadNode& node, const Field& f, const Predicate& p) {
    // lhs is the left side for each operator below; the right side is a parameter or, for is, a
    // fixed keyword.
    std::string lhs = field(node, f);
    // A JSON (not text) step compares as jsonb, so `data->n=eq.5` means the JSON number 5.
    if (!f.json_path.empty() && !f.json_path.back().as_text) lhs = "(" + lhs + ")::jsonb";
    std::string expr;
    auto binary = [&](const char* op) { return lhs + " " + op + " " + param(p.value); };
    // Binds the whole list as one array. like(any) with a* and b* becomes LIKE ANY($1) with
    // {"a%","b%"}; each pattern is translated before the array is built.
    auto quantified = [&](const char* op) {
      auto values = p.values;
      if (p.op == Operator::like || p.op == Operator::ilike)
        for (auto& v : values) v = like_pattern(v);
      return lhs + " " + op + (p.quantifier == Quantifier::any ? " ANY(" : " ALL(") + param(array_literal(values)) + ")";
    };
    auto like = [&](const char* op) { return lhs + " " + op + " " + param(like_pattern(p.value)); };
    // The language is stored in its own statement first, giving to_tsquery($1::regconfig, $2).
    // Without a language the call has one argument and the server's default text search
    // configuration applies.
    auto fts = [&](const char* function) {
      std::string config = p.language.empty() ? "" : param(p.language) + "::regconfig, ";
      return lhs + " @@ " + function + "(" + config + param(p.value) + ")";
    };
    static constexpr std::pair<Operator, const char*> kSymbols[] = {
        {Operator::eq, "="},  {Operator::neq, "<>"}, {Operator::gt, ">"},   {Operator::gte, ">="},
        {Operator::lt, "<"},  {Operator::lte, "<="}, {Operator::like, "LIKE"}, {Operator::ilike, "ILIKE"},
        {Operator::match, "~"}, {Operator::imatch, "~*"}, {Operator::cs, "@>"}, {Operator::cd, "<@"},
        {Operator::ov, "&&"}, {Operator::sl, "<<"}, {Operator::sr, ">>"}, {Operator::nxl, "&>"},
        {Operator::nxr, "&<"}, {Operator::adj, "-|-"}, {Operator::isdistinct, "IS DISTINCT FROM"}};
    // Stays "=" for operators that the table does not list; those have their own case below and do
    // not read symbol.
    const char* symbol = "=";
    for (const auto& [op, s] : kSymbols)
      if (op == p.op) symbol = s;
    switch (p.op) {
      // IS takes a keyword, which cannot be a parameter, so the value only selects one of five
      // fixed texts. Whatever is not one of the four tested words becomes IS UNKNOWN.
      case Operator::is:
        expr = lhs + (p.value == "null" ? " IS NULL" : p.value == "not_null" ? " IS NOT NULL"
                      : p.value == "true" ? " IS TRUE" : p.value == "false" ? " IS FALSE" : " IS UNKNOWN");
        break;
      // One array parameter keeps the SQL text the same for any list length. An empty list binds
      // {} and matches no row.
      case Operator::in: expr = lhs + " = ANY(" + param(array_literal(p.values)) + ")"; break;
      case Operator::fts: expr = fts("to_tsquery"); break;
      case Operator::plfts: expr = fts("plainto_tsquery"); break;
      case Operator::phfts: expr = fts("phraseto_tsquery"); break;
      case Operator::wfts: expr = fts("websearch_to_tsquery"); break;
      case Operator::like: case Operator::ilike:
        expr = p.quantifier == Quantifier::none ? like(symbol) : quantified(symbol);
        break;
      default:
        expr = p.quantifier == Quantifier::none ? binary(symbol) : quantified(symbol);
        break;
    }
    // NOT keeps SQL's three-valued logic: for a NULL column, NOT (x = 5) is NULL, so a negated
    // filter leaves that row out as well.
    return p.negated ? "NOT (" + expr + ")" : expr;
  }

  // Works on its own copy, so the plan's value is unchanged. ab* becomes ab%; % and _ already in
  // the value keep their LIKE meaning.
  static std::string like_pattern(std::string value) {
    for (auto& c : value)
      if (c == '*') c = '%';
    return value;
  }

  // Each child gets its own parentheses, so AND and OR never mix by precedence: a or (b and c)
  // gives ((a) OR (((b) AND (c)))). A group needs at least one child, as an empty one would render
  // as ().
  std::string condition(const ReadNode& node, const Condition& c) {
    if (c.kind == Condition::Kind::filter) return predicate(node, c.field, c.predicate);
    std::string joined;
    for (const auto& child : c.children)
      joined += (joined.empty() ? "" : (c.conjunction ? " AND " : " OR ")) + ("(" + condition(node, child) + ")");
    return (c.negated ? "NOT (" : "(") + joined + ")";
  }

  // The embedded rows' source, with the junction table joined in for many-to-many.
  std::string embedded_source(const ReadNode& child) const {
    std::string from = source(child);
    if (!child.junction) return from;
    // This joins the junction to the child only. Its link to the parent is added by join_condition
    // in the WHERE clause.
    const auto& j = *child.junction;
    std::string on;
    for (const auto& [junction_column, own] : j.to_child)
      on += (on.empty() ? "" : " AND ") + quote_identifier(j.alias) + "." + quote_identifier(junction_column) + " = " +
            column(child, own);
    return from + " JOIN " + table(*j.relation) + " AS " + quote_identifier(j.alias) + " ON " + on;
  }

  // Ties the child to the parent's current row by naming the parent's alias, so the text is valid
  // only in a subquery inside the parent's query. At least one column pair is needed, because
  // callers put the result straight after WHERE. Composite keys give one equality per pair, joined
  // with AND.
  std::string join_condition(const ReadNode& child, const ReadNode& parent) const {
    std::string out;
    if (child.junction) {
      for (const auto& [junction_column, theirs] : child.junction->to_parent)
        out += (out.empty() ? "" : " AND ") + quote_identifier(child.junction->alias) + "." +
               quote_identifier(junction_column) + " = " + column(parent, theirs);
      return out;
    }
    for (const auto& [own, theirs] : child.join)
      out += (out.empty() ? "" : " AND ") + column(child, own) + " = " + column(parent, theirs);
    return out;
  }

  // Uses the child's full where_clause, so an inner embed further down also decides whether this
  // child counts as present.
  std::string exists(const ReadNode& child, const ReadNode& parent) {
    std::string where = join_condition(child, parent);
    std::string rest = where_clause(child);
    if (!rest.empty()) where += " AND " + rest;
    return "EXISTS (SELECT 1 FROM " + embedded_source(child) + " WHERE " + where + ")";
  }

  // Conditions of a node, including the embedded rows it must (or must not) have.
  std::string where_clause(const ReadNode& node) {
    // Stays empty when the node has no conditions and no required or excluded embeds; rows() and
    // the counts then leave out WHERE.
    std::string out;
    auto add = [&](const std::string& part) { out += (out.empty() ? "" : " AND ") + ("(" + part + ")"); };
    for (const auto& c : node.conditions) add(condition(node, c));
    for (const auto& child : node.embeds) {
      // An embed with neither inner nor present set adds nothing here: it shows up in the output
      // without filtering the parent. present == false holds only when a value is set and is
      // false, not when it is unset.
      if (child.inner || child.present.value_or(false)) add(exists(child, node));
      else if (child.present == false) add("NOT " + exists(child, node));
    }
    return out;
  }

  // Reads -------------------------------------------------------------------------------

  std::string order_limit(const ReadNode& node) {
    // An unset direction or nulls order writes no word, leaving the server's default. A limit of 0
    // is written, because the test is whether a limit exists, while an offset of 0 is left out.
    std::string out;
    for (const auto& term : node.order) {
      out += (out.empty() ? " ORDER BY " : ", ") + field(node, term.field);
      if (term.direction == Direction::asc) out += " ASC";
      if (term.direction == Direction::desc) out += " DESC";
      if (term.nulls == NullsOrder::first) out += " NULLS FIRST";
      if (term.nulls == NullsOrder::last) out += " NULLS LAST";
    }
    if (node.limit) out += " LIMIT " + std::to_string(*node.limit);
    if (node.offset) out += " OFFSET " + std::to_string(node.offset);
    return out;
  }

  // Keeps the order of node.outputs. For an embed, o.embed is an index into node.embeds, so that
  // vector must not be reordered once the outputs are set.
  std::string select_list(const ReadNode& node) {
    std::string out;
    for (const auto& o : node.outputs) {
      std::string item;
      if (o.kind == ReadNode::Output::Kind::star) {
        item = quote_identifier(node.alias) + ".*";
      } else if (o.kind == ReadNode::Output::Kind::column) {
        item = field(node, o.column.field);
        // The cast is copied in as it stands, so it has to be a valid type name by now. The
        // parentheses make it apply to the whole JSON path, not just its last operand.
        if (!o.column.cast.empty()) item = "(" + item + ")::" + o.column.cast;
        item += " AS " + quote_identifier(o.column.key);
      } else {
        item = embedded(node.embeds[o.embed], node) + " AS " + quote_identifier(node.embeds[o.embed].key);
      }
      out += (out.empty() ? "" : ", ") + item;
    }
    return out;
  }

  // Yields a JSON object or NULL for a to-one embed, and an array for a to-many one. Order and
  // limit sit inside the inner query, so a limit of 5 means five rows for each parent row, not
  // five overall.
  std::string embedded(const ReadNode& child, const ReadNode& parent) {
    std::string where = join_condition(child, parent);
    std::string rest = where_clause(child);
    if (!rest.empty()) where += " AND " + rest;
    std::string row = quote_identifier(child.alias + "_row");
    std::string inner = "SELECT " + select_list(child) + " FROM " + embedded_source(child) + " WHERE " + where;
    // A scalar subquery fails when it returns two rows; LIMIT 1 rules that out.
    if (child.to_one) return "(SELECT row_to_json(" + row + ") FROM (" + inner + " LIMIT 1) " + row + ")";
    // json_agg over no rows is NULL, hence the fallback to an empty array.
    return "COALESCE((SELECT json_agg(" + row + ") FROM (" + inner + order_limit(child) + ") " + row +
           "), '[]'::json)";
  }

  // from is passed separately because a procedure call reads from a CTE instead of a table.
  // Whatever it names must carry node.alias, which the column references use.
  std::string rows(const ReadNode& node, const std::string& from) {
    std::string where = where_clause(node);
    return "SELECT " + select_list(node) + " FROM " + from + (where.empty() ? "" : " WHERE " + where) +
           order_limit(node);
  }

  // Leaves out limit and offset, so it counts all matching rows. The filter is rendered a second
  // time and binds its values again under new numbers.
  std::string count_query() {
    if (!plan_.count_exact) return "NULL::bigint";
    std::string where = where_clause(plan_.root);
    return "(SELECT pg_catalog.count(*) FROM " + source(plan_.root) + (where.empty() ? "" : " WHERE " + where) + ")";
  }

  std::string body(const std::string& rows_alias) const {
    if (plan_.head) return "''::text";  // HEAD answers headers only: build no JSON
    // Aggregates whole rows as objects. For scalar shapes it takes the single column instead,
    // giving [1,2] and not a list of one-key objects. The result is an array even for a single
    // value.
    std::string agg = "json_agg(" + rows_alias + ")";
    if (plan_.call && (plan_.call->shape == CallSpec::Shape::scalar || plan_.call->shape == CallSpec::Shape::scalars))
      agg = "json_agg(" + rows_alias + ".\"pgrst_scalar\")";
    if (plan_.strip_nulls) agg = "json_strip_nulls(" + agg + ")";
    return "COALESCE(" + agg + ", '[]'::json)::text";
  }

  // page_total counts the rows after limit and offset, total those before: with 95 matches, limit
  // 10 and offset 90, they are 5 and 95. A non-empty with has to end in a space, because SELECT
  // follows it directly.
  std::string final_select(const std::string& rows_sql, const std::string& total, const std::string& with = "") {
    return with + "SELECT " + total + " AS total, pg_catalog.count(*) AS page_total, " + body("\"pgrst_r\"") +
           " AS body FROM (" + rows_sql + ") AS \"pgrst_r\"";
  }

  // Writes ------------------------------------------------------------------------------

  std::string mutation() {
    const WriteSpec& w = *plan_.write;
    const Relation& target = *plan_.root.relation;
    const std::string t0 = quote_identifier(plan_.root.alias);
    std::string statement;
    bool writes = true;
    if (plan_.action == Action::insert) statement = insert(w, target);
    if (plan_.action == Action::update) {
      std::string sets;
      for (const Column* c : w.columns)
        sets += (sets.empty() ? "" : ", ") + quote_identifier(c->name) + " = \"pgrst_rec\"." + quote_identifier(c->name);
      std::string where = where_clause(plan_.root);
      if (sets.empty()) {
        // Nothing to change: touch no row.
        statement = "SELECT " + t0 + ".* FROM " + source(plan_.root) + " WHERE false";
        writes = false;
      } else {
        // The payload is a single object here, and jsonb_populate_record converts its fields to
        // the table's column types. The filter was rendered earlier, so with one filter value that
        // is $1 and the payload $2.
        statement = "UPDATE " + source(plan_.root) + " SET " + sets + " FROM jsonb_populate_record(NULL::" +
                    table(target) + ", " + param(w.payload) + "::jsonb) AS \"pgrst_rec\" WHERE " + where;
      }
    }
    // A delete needs at least one condition in the plan. Without one the text would end in a bare
    // WHERE and the server would reject it, instead of removing every row.
    if (plan_.action == Action::remove)
      statement = "DELETE FROM " + source(plan_.root) + " WHERE " + where_clause(plan_.root);
    if (plan_.return_mode != ReturnMode::representation) {
      // No RETURNING: rows the caller may write but not read back are written, as asked.
      affected_rows_only_ = true;
      return statement;
    }
    // The SELECT that stands in for an empty update already has the table's columns and cannot
    // take RETURNING.
    if (writes) statement += " RETURNING " + t0 + ".*";
    std::string with = "WITH \"pgrst_mut\" AS (" + statement + ") ";
    // The written rows take the root's alias, so select_list works as for a read. The filter is
    // not applied again: a row found by status = open and set to closed is still returned.
    // Embedded tables are read as they were when the statement began.
    return final_select("SELECT " + select_list(plan_.root) + " FROM \"pgrst_mut\" AS " + t0, "NULL::bigint", with);
  }

  std::string insert(const WriteSpec& w, const Relation& target) {
    std::string names, values;
    for (const Column* c : w.columns) {
      names += (names.empty() ? "" : ", ") + quote_identifier(c->name);
      std::string value = "\"pgrst_rec\"." + quote_identifier(c->name);
      // Tells a missing key from an explicit null. For a column with default 0, {"n":null} writes
      // NULL and {} writes 0. Without missing_default, both write NULL.
      if (w.missing_default) {
        std::string fallback = c->default_sql ? "(" + *c->default_sql + ")" : "NULL";
        value = "CASE WHEN \"pgrst_doc\".doc ? " + quote_literal(c->name) + " THEN " + value + " ELSE " + fallback + " END";
      }
      values += (values.empty() ? "" : ", ") + value;
    }
    std::string t0 = quote_identifier(plan_.root.alias);
    std::string sql = "INSERT INTO " + table(target) + " AS " + t0;
    if (w.columns.empty()) {
      // Rows without keys: every column takes its default.
      sql += " SELECT FROM jsonb_array_elements(" + param(w.payload) + "::jsonb)";
    } else {
      // The payload is an array; each element becomes one typed row, and ord keeps the rows in
      // payload order.
      sql += " (" + names + ") SELECT " + values + " FROM jsonb_array_elements(" + param(w.payload) +
             "::jsonb) WITH ORDINALITY AS \"pgrst_doc\"(doc, ord) CROSS JOIN LATERAL jsonb_populate_record(NULL::" +
             table(target) + ", \"pgrst_doc\".doc) AS \"pgrst_rec\" ORDER BY \"pgrst_doc\".ord";
    }
    // With no conflict columns, a clash on any unique constraint skips the row. Skipped rows are
    // missing from RETURNING too.
    if (w.resolution == Resolution::ignore_duplicates) {
      sql += " ON CONFLICT";
      if (!w.conflict_columns.empty()) sql += " (" + column_list(w.conflict_columns) + ")";
      sql += " DO NOTHING";
    } else if (w.resolution == Resolution::merge_duplicates && !w.conflict_columns.empty()) {
      // EXCLUDED is the row that was to be inserted. A merge without conflict columns gets no ON
      // CONFLICT clause, so a duplicate key is then an ordinary error.
      std::string sets;
      for (const Column* c : w.columns)
        sets += (sets.empty() ? "" : ", ") + quote_identifier(c->name) + " = EXCLUDED." + quote_identifier(c->name);
      // DO UPDATE needs at least one assignment; with no columns to set, the existing row is kept.
      sql += " ON CONFLICT (" + column_list(w.conflict_columns) + ")" + (sets.empty() ? " DO NOTHING" : " DO UPDATE SET " + sets);
    }
    return sql;
  }

  static std::string column_list(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + quote_identifier(n);
    return out;
  }

  // Procedures --------------------------------------------------------------------------

  std::string call() {
    const CallSpec& c = *plan_.call;
    const Function& f = *c.function;
    std::string args_cte, arguments;
    if (c.whole_body) {
      // The request body is the one argument, passed by position, so c.arguments must hold it at
      // index 0.
      arguments = param(c.arguments_json) + "::" + c.arguments[0]->type;
    } else if (!c.arguments.empty()) {
      // All arguments travel in one JSON parameter that json_to_record splits into typed columns.
      // For a and b of type integer the call reads "a" := "pgrst_args"."a", "b" :=
      // "pgrst_args"."b". Arguments not listed in c.arguments are not named in the call, so their
      // defaults apply.
      std::string args_param = param(c.arguments_json);
      std::string definitions;
      for (const Argument* a : c.arguments) {
        definitions += (definitions.empty() ? "" : ", ") + quote_identifier(a->name) + " " + a->type;
        arguments += (arguments.empty() ? "" : ", ") + quote_identifier(a->name) + " := \"pgrst_args\"." +
                     quote_identifier(a->name);
      }
      args_cte = "\"pgrst_args\" AS (SELECT * FROM json_to_record(" + args_param + "::json) AS \"pgrst_a\"(" +
                 definitions + ")), ";
    }
    const ReadNode& root = plan_.root;
    const std::string t0 = quote_identifier(root.alias);
    // Other shapes have one unnamed value; naming its column pgrst_scalar here is what lets body()
    // pick it out.
    bool row_shaped = c.shape == CallSpec::Shape::rows || c.shape == CallSpec::Shape::single_row;
    std::string invocation = quote_identifier(f.schema) + "." + quote_identifier(f.name) + "(" + arguments + ") AS " +
                             t0 + (row_shaped ? "" : "(\"pgrst_scalar\")");
    // The procedure runs once: rows and count both read this result, never call it again.
    std::string with = "WITH " + args_cte + "\"pgrst_call\" AS MATERIALIZED (SELECT " + t0 + ".* FROM " +
                       (args_cte.empty() ? "" : "\"pgrst_args\" CROSS JOIN LATERAL ") + invocation + ") ";
    std::string from = "\"pgrst_call\" AS " + t0;
    std::string total = "NULL::bigint";
    // Counts the stored call result, not a table, which is why count_query() is not used here.
    if (plan_.count_exact) {
      std::string where = where_clause(root);
      total = "(SELECT pg_catalog.count(*) FROM " + from + (where.empty() ? "" : " WHERE " + where) + ")";
    }
    return final_select(rows(root, from), total, with);
  }

  // Held by reference, so the plan must outlive the Renderer.
  const Plan& plan_;
  std::vector<std::optional<std::string>> params_;
  bool affected_rows_only_ = false;
};

}  // namespace

namespace {
// Wraps text in `quote`, doubling it inside; NUL bytes cannot travel in SQL text.
std::string quoted_with(const std::string& text, char quote) {
  // Doubling turns it's into 'it''s'. A backslash is copied unchanged, which the server reads
  // literally while standard_conforming_strings is on.
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out += quote;
    if (c != '\0') out += c;
  }
  return out + quote;
}
}  // namespace

std::string quote_identifier(const std::string& name) { return quoted_with(name, '"'); }
std::string quote_literal(const std::string& text) { return quoted_with(text, '\''); }

// Every element is quoted, so commas, braces, empty strings and the word NULL stay plain text: a"b
// and NULL give {"a\"b","NULL"}. No items give {}.
std::string array_literal(const std::vector<std::string>& items) {
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

Statement render(const Plan& plan) { return Renderer(plan).render(); }

}  // namespace norvane::server::rest
