/*
 * Turns a parsed request into a Plan, looking its names up in the schema and throwing where one is
 * not found. Reads and writes build a tree of nodes from the select list, while a call first picks
 * one overload and then reads its result as if it were a relation. Filters, order and limits are
 * attached last, because they are addressed to nodes that must already exist. The plan keeps raw
 * pointers into the schema, so the schema must outlive it.
 */
#include "plan.hpp"

#include <algorithm>
#include <set>

#include "error.hpp"
#include "grammar.hpp"
#include "relationships.hpp"
#include "http/json_body.hpp"

namespace norvane::server::rest {
namespace {

std::string qualified(const std::string& schema, const std::string& name) { return schema + "." + name; }

// Unknown names raise MissingName: a column added moments ago is found after one reload.
[[noreturn]] void unknown_column(const Relation& relation, const std::string& column) {
  throw MissingName(ApiError{400, "42703", "column " + relation.name + "." + column + " does not exist",
                             std::nullopt, std::nullopt});
}

// Only the column itself is looked up; a JSON path below it is not checked, since the schema does
// not describe what a document holds.
void check_field(const Relation& relation, const Field& field) {
  if (!relation.column(field.name)) unknown_column(relation, field.name);
}

class Planner {
 public:
  Planner(const ApiRequest& request, const Schema& schema) : request_(request), schema_(schema) {}

  // The order matters: plan_write sets the return mode and plan_call sets the call's shape, and
  // apply_modifiers reads both.
  Plan plan() {
    Plan plan;
    plan.action = request_.action;
    plan.head = request_.head;
    plan.media = request_.media;
    plan.strip_nulls = request_.strip_nulls;
    plan.count_exact = request_.prefer.count_exact;
    if (request_.action == Action::call) {
      plan_call(plan);
    } else {
      const Relation& target = relation(request_.target);
      plan.root = read_node(target, request_.select, {});
      if (request_.action != Action::read) plan_write(plan, target);
    }
    apply_modifiers(plan);
    return plan;
  }

 private:
  // A relation that exists but is not queryable gets the same 404 as an unknown one.
  const Relation& relation(const std::string& name) {
    const Relation* r = schema_.relation(request_.schema, name);
    if (!r || !r->queryable()) {
      throw MissingName(ApiError{404, "PGRST205",
                                 "Could not find the table '" + qualified(request_.schema, name) +
                                     "' in the schema cache",
                                 std::nullopt, std::nullopt});
    }
    return *r;
  }

  // Recurses through embed, so one call builds the whole subtree. `path` holds the keys from the
  // root down to this node and is empty for the root.
  ReadNode read_node(const Relation& relation, const std::vector<SelectItem>& items, const EmbedPath& path) {
    ReadNode node;
    node.relation = &relation;
    // The number is taken before any child is read, so the root is t0 and the rest follow depth
    // first; the shared counter keeps aliases unique across the tree.
    node.alias = "t" + std::to_string(next_alias_++);
    if (items.empty()) node.outputs.push_back({ReadNode::Output::Kind::star, {}, 0});
    for (const auto& item : items) {
      switch (item.kind) {
        case SelectItem::Kind::star:
          node.outputs.push_back({ReadNode::Output::Kind::star, {}, 0});
          break;
        case SelectItem::Kind::column: {
          check_field(relation, item.field);
          std::string key = item.alias;
          // Without an alias the last JSON step names the output: a column `data` with the path a,
          // b comes out as "b", and a plain column under its own name.
          if (key.empty()) key = item.field.json_path.empty() ? item.field.name : item.field.json_path.back().key;
          node.outputs.push_back({ReadNode::Output::Kind::column, {key, item.field, item.cast}, 0});
          break;
        }
        case SelectItem::Kind::embed: {
          EmbedPath child_path = path;
          // The alias replaces the relation name here, so filters and order on an aliased embed
          // have to address it by the alias.
          std::string key = item.alias.empty() ? item.relation : item.alias;
          child_path.push_back(key);
          ReadNode child = embed(relation, item, child_path);
          child.key = key;
          // The size before the push is the index the child is about to get. An index stays valid
          // when the vector grows, where a pointer would not.
          node.outputs.push_back({ReadNode::Output::Kind::embed, {}, node.embeds.size()});
          node.embeds.push_back(std::move(child));
          break;
        }
      }
    }
    return node;
  }

  // Resolves the relationship first, because the child's columns can only be checked once its
  // target relation is known. The join details are then moved onto the finished child.
  ReadNode embed(const Relation& parent, const SelectItem& item, const EmbedPath& path) {
    Relationship relationship = find_relationship(schema_, parent, item.relation, item.hint);
    ReadNode child = read_node(*relationship.target, item.children, path);
    child.inner = item.join == JoinType::inner;
    child.join = std::move(relationship.join);
    child.to_one = relationship.to_one;
    if (relationship.junction) {
      // The junction's alias is derived from the child's, e.g. "t1_j" for t1, so it is as unique
      // as the child's.
      child.junction = ReadNode::Junction{relationship.junction->relation, child.alias + "_j",
                                          std::move(relationship.junction->to_target),
                                          std::move(relationship.junction->to_parent)};
    }
    return child;
  }

  // Follows the output keys one level at a time. An empty path gives the root, an unknown key
  // gives nullptr. The pointer is into the embeds vectors, so it holds only while none of them
  // grows.
  static ReadNode* find_node(ReadNode& root, const EmbedPath& path) {
    ReadNode* node = &root;
    for (const auto& key : path) {
      auto it = std::find_if(node->embeds.begin(), node->embeds.end(), [&](const ReadNode& n) { return n.key == key; });
      if (it == node->embeds.end()) return nullptr;
      node = &*it;
    }
    return node;
  }

  // Finds the node a modifier is addressed to, or fails with a 400. `what` only words the message.
  ReadNode& scoped_node(Plan& plan, const EmbedPath& path, const std::string& what) {
    // A write that returns nothing has no use for embedded nodes, so a path into one is refused
    // before the lookup.
    if (!path.empty() && plan.action != Action::read && plan.action != Action::call &&
        plan.return_mode == ReturnMode::minimal) {
      fail(400, "PGRST100", "\"failed to parse " + what + "\": embedded resources are not part of this request");
    }
    ReadNode* node = find_node(plan.root, path);
    if (!node) {
      std::string joined;
      for (const auto& p : path) joined += (joined.empty() ? "" : ".") + p;
      fail(400, "PGRST108",
           "'" + joined + "' is not an embedded resource in this request",
           std::nullopt, "Verify that '" + joined + "' is included in the 'select' query parameter.");
    }
    return *node;
  }

  // Only leaf filters name a column; the other kinds are descended into, so a bad name is found at
  // any depth of a logic tree.
  static void check_condition(const Relation& relation, const Condition& c) {
    if (c.kind == Condition::Kind::filter) check_field(relation, c.field);
    for (const auto& child : c.children) check_condition(relation, child);
  }

  // `rel=is.null` / `rel=not.is.null` on an embedded resource rather than a column.
  static bool embed_presence(ReadNode& node, const Condition& c) {
    // A real column of the same name wins over the embed, and false hands the condition back to
    // the caller as an ordinary filter.
    if (!c.field.json_path.empty() || c.predicate.op != Operator::is || node.relation->column(c.field.name))
      return false;
    for (auto& child : node.embeds) {
      if (child.key != c.field.name) continue;
      bool is_null = c.predicate.value == "null";
      bool not_null = c.predicate.value == "not_null";
      if (!is_null && !not_null) return false;
      // Equality folds the negation in: `is.null` compares true with false and gives present =
      // false, `not.is.null` compares true with true and gives true. `is.not_null` also gives
      // true.
      child.present = (is_null == c.predicate.negated);
      return true;
    }
    return false;
  }

  // Needs the finished tree, and plan.call where there is one. The row cap and the WHERE check
  // come after the loops because they judge what the loops have gathered.
  void apply_modifiers(Plan& plan) {
    bool writes = plan.action == Action::insert || plan.action == Action::update || plan.action == Action::remove;
    for (const auto& param : request_.filters) {
      // Skipped before the condition is looked at: an argument such as `id=5` need not parse as a
      // filter.
      if (plan.call && is_argument_param(*plan.call, param)) continue;
      if (!param.condition) {
        // The parse error was stored as JSON text and is raised only now, when it is certain that
        // the parameter is not a procedure argument.
        auto error = nlohmann::json::parse(param.parse_error);
        fail(400, "PGRST100", error.value("message", "failed to parse filter"),
             error["details"].is_string() ? std::optional<std::string>(error["details"]) : std::nullopt);
      }
      // Filters on a write choose the rows to change, so only the root may carry them. Order,
      // limit and offset below have no such restriction and go through scoped_node alone.
      ReadNode& node = writes && !param.path.empty() ? reject_embedded_write_filter(param.key)
                                                     : scoped_node(plan, param.path, "filter");
      if (embed_presence(node, *param.condition)) continue;
      check_condition(*node.relation, *param.condition);
      node.conditions.push_back(*param.condition);
    }
    for (const auto& logic : request_.logic) {
      ReadNode& node = writes && !logic.path.empty() ? reject_embedded_write_filter("or")
                                                     : scoped_node(plan, logic.path, "logic tree");
      // Presence tests are not looked for inside a logic tree; there every filter must name a
      // column of the node's relation.
      check_condition(*node.relation, logic.value);
      node.conditions.push_back(logic.value);
    }
    for (const auto& order : request_.order) {
      ReadNode& node = scoped_node(plan, order.path, "order");
      for (const auto& term : order.value) check_field(*node.relation, term.field);
      // Several order parameters for one node add up in the order given, while a repeated limit or
      // offset replaces the earlier one.
      node.order.insert(node.order.end(), order.value.begin(), order.value.end());
    }
    for (const auto& limit : request_.limits) scoped_node(plan, limit.path, "limit").limit = limit.value;
    for (const auto& offset : request_.offsets) scoped_node(plan, offset.path, "offset").offset = offset.value;
    // Query parameters win over the Range header, decided separately for offset and limit. The
    // range is inclusive: 10-19 gives offset 10 and limit 19 - 10 + 1 = 10. An open end sets no
    // limit here.
    if (request_.range_header && request_.offsets.empty()) plan.root.offset = request_.range_header->first;
    if (request_.range_header && request_.range_header->second && request_.limits.empty())
      plan.root.limit = *request_.range_header->second - request_.range_header->first + 1;
    bool row_read = plan.action == Action::read ||
                    (plan.call && (plan.call->shape == CallSpec::Shape::rows || plan.call->shape == CallSpec::Shape::scalars));
    // A missing limit becomes 1000, 5000 is cut to 1000 and 20 stays 20. Only the root is capped,
    // and only for reads and calls that return sets; rows returned by a write are not.
    if (row_read) plan.root.limit = std::min(plan.root.limit.value_or(kMaxRows), kMaxRows);
    // An update or delete with no condition on the root would reach the whole table. A presence
    // test on an embed does not count, as it adds nothing to conditions.
    if ((plan.action == Action::update || plan.action == Action::remove) && plan.root.conditions.empty()) {
      fail(400, "21000", std::string(plan.action == Action::update ? "UPDATE" : "DELETE") + " requires a WHERE clause");
    }
  }

  // Never returns; the reference type is there so that the call can stand as one branch of the
  // conditional expressions in apply_modifiers.
  [[noreturn]] static ReadNode& reject_embedded_write_filter(const std::string& key) {
    fail(400, "PGRST100", "\"failed to parse filter (" + key + ")\": filters on embedded resources cannot limit a write");
  }

  // Writes ------------------------------------------------------------------------------

  void plan_write(Plan& plan, const Relation& target) {
    // Writes default to returning nothing, unlike the representation default that Plan starts with
    // for reads and calls.
    plan.return_mode = request_.prefer.return_mode.value_or(ReturnMode::minimal);
    WriteSpec write;
    write.missing_default = request_.prefer.missing_default;
    write.resolution = request_.prefer.resolution;
    // A delete leaves before the payload is dereferenced, with no columns and an empty payload.
    if (request_.action == Action::remove) {
      plan.write = std::move(write);
      return;
    }
    const nlohmann::json& payload = *request_.payload;
    std::vector<std::string> names;
    // An explicit column list is taken as it is, and the rows' keys are then not compared with it.
    if (request_.columns) {
      names = *request_.columns;
    } else {
      // The first row supplies the names, and an empty array supplies none. The conditional yields
      // a temporary copy, which the const reference keeps alive to the end of the block.
      const nlohmann::json& first = payload.is_array() ? (payload.empty() ? nlohmann::json::object() : payload[0]) : payload;
      for (const auto& [key, value] : first.items()) names.push_back(key);
      if (payload.is_array()) {
        for (const auto& row : payload) {
          // Keys within an object are distinct, so equal size plus containment means equal sets.
          // After {a, b}, a row {a, c} fails on b and {a, b, c} fails on size; key order does not
          // matter.
          if (row.size() != names.size() ||
              !std::all_of(names.begin(), names.end(), [&](const std::string& n) { return row.contains(n); }))
            fail(400, "PGRST102", "All object keys must match");
        }
      }
    }
    std::set<std::string> seen;
    for (const auto& name : names) {
      const Column* column = target.column(name);
      if (!column) {
        throw MissingName(ApiError{400, "PGRST204",
                                   "Could not find the '" + name + "' column of '" + target.name +
                                       "' in the schema cache",
                                   std::nullopt, std::nullopt});
      }
      // A name listed twice is kept once, at its first position.
      if (seen.insert(name).second) write.columns.push_back(column);
    }
    if (request_.action == Action::insert) {
      // A single object is wrapped, so an insert payload is an array of rows either way: {"a":1}
      // becomes [{"a":1}].
      write.payload = (payload.is_array() ? payload : nlohmann::json::array({payload})).dump();
      for (const auto& name : request_.on_conflict) {
        if (!target.column(name)) unknown_column(target, name);
      }
      // Without on_conflict the primary key stands in. It is filled in whatever the resolution is,
      // so its presence alone does not mean an upsert.
      write.conflict_columns = request_.on_conflict.empty() ? target.primary_key : request_.on_conflict;
    } else {
      write.payload = payload.dump();
    }
    plan.write = std::move(write);
  }

  // Procedures --------------------------------------------------------------------------

  bool is_argument_param(const CallSpec& call, const FilterParam& param) const {
    // With a body the arguments come from there, so a query key that shares an argument's name is
    // still a filter.
    if (request_.payload || !param.path.empty()) return false;
    return std::any_of(call.arguments.begin(), call.arguments.end(),
                       [&](const Argument* a) { return a->name == param.key; });
  }

  // Collects the names given, keeps the overloads that fit them and requires exactly one.
  // Overloads are told apart by argument names and defaults, not by the types of the values.
  void plan_call(Plan& plan) {
    auto candidates = schema_.functions_named(request_.schema, request_.target);
    bool from_query = !request_.payload.has_value();
    std::set<std::string> given;
    nlohmann::json arguments = nlohmann::json::object();
    if (from_query) {
      // Query keys that name an argument of some overload are arguments; the rest filter.
      for (const auto& param : request_.filters) {
        if (!param.path.empty()) continue;
        for (const Function* f : candidates) {
          for (const auto& a : f->arguments) {
            if (a.name != param.key) continue;
            given.insert(param.key);
            // Query text given to a json argument is the JSON itself, not a JSON string.
            bool json_argument = a.type == "json" || a.type == "jsonb";
            // Text that does not parse as JSON is passed on as a plain string instead of being
            // refused here.
            auto parsed = json_argument ? http::parse_client_json(param.raw_value) : nlohmann::json();
            arguments[param.key] = json_argument && !parsed.is_discarded() ? parsed : nlohmann::json(param.raw_value);
          }
        }
      }
    } else {
      // For an array body items() yields the indexes "0", "1" and so on as keys, which normally
      // fit no named argument and so lead to the whole-body search below.
      for (const auto& [key, value] : request_.payload->items()) given.insert(key);
      arguments = *request_.payload;
    }
    std::vector<const Function*> matches;
    for (const Function* f : candidates) {
      bool covers = std::all_of(given.begin(), given.end(), [&](const std::string& name) {
        return std::any_of(f->arguments.begin(), f->arguments.end(), [&](const Argument& a) { return a.name == name; });
      });
      // An overload fits when it knows every given name and lacks none without a default. With
      // f(a) and f(a, b default), giving a alone matches both and is ambiguous; giving a and b
      // matches only the second.
      bool complete = std::all_of(f->arguments.begin(), f->arguments.end(),
                                  [&](const Argument& a) { return a.has_default || given.count(a.name); });
      if (covers && complete) matches.push_back(f);
    }
    bool whole_body = false;
    // Named arguments take precedence: the single unnamed json argument is tried only when nothing
    // fitted by name, and only for a request with a body.
    if (matches.empty() && !from_query) {
      for (const Function* f : candidates) {
        if (f->arguments.size() == 1 && f->arguments[0].name.empty() &&
            (f->arguments[0].type == "json" || f->arguments[0].type == "jsonb")) {
          matches.push_back(f);
          whole_body = true;
        }
      }
    }
    // Does not return, so front() below has an element to give.
    if (matches.empty()) missing_function(given, candidates);
    if (matches.size() > 1) {
      std::string list;
      for (const Function* f : matches) {
        std::string args;
        for (const auto& a : f->arguments) args += (args.empty() ? "" : ", ") + a.name + " => " + a.type;
        list += (list.empty() ? "" : ", ") + qualified(f->schema, f->name) + "(" + args + ")";
      }
      fail(300, "PGRST203", "Could not choose the best candidate function between: " + list, std::nullopt,
           "Try renaming the parameters or the function itself in the database so function overloading can be resolved");
    }
    CallSpec call;
    call.function = matches.front();
    call.whole_body = whole_body;
    // Arguments left to their defaults are not listed; the others keep the order of their
    // declaration.
    for (const auto& a : call.function->arguments)
      if (whole_body || given.count(a.name)) call.arguments.push_back(&a);
    // dump() throws type_error on strings that are not valid UTF-8, which becomes a 400 here.
    try {
      call.arguments_json = whole_body ? request_.payload->dump() : arguments.dump();
    } catch (const nlohmann::json::type_error&) {
      fail(400, "22021", "invalid byte sequence for encoding \"UTF8\" in the procedure's arguments");
    }
    // Must run before the move, since it fills in the call's shape and result. The root node
    // points at the relation held by call.result, and moving the shared pointer leaves that
    // relation where it is.
    plan_call_result(plan, call);
    plan.call = std::move(call);
  }

  [[noreturn]] void missing_function(const std::set<std::string>& given, const std::vector<const Function*>& candidates) {
    std::string name = qualified(request_.schema, request_.target);
    std::string list;
    for (const auto& g : given) list += (list.empty() ? "" : ", ") + g;
    std::optional<std::string> hint;
    if (!candidates.empty()) {
      const Function* f = candidates.front();
      std::string args;
      for (const auto& a : f->arguments) args += (args.empty() ? "" : ", ") + a.name;
      hint = "Perhaps you meant to call the function " + qualified(f->schema, f->name) + "(" + args + ")";
    }
    ApiError error{404, "PGRST202",
                   "Could not find the function " + name + (list.empty() ? " without parameters" : "(" + list + ")") +
                       " in the schema cache",
                   "Searched for the function " + name +
                       (list.empty() ? " without parameters" : " with parameters " + list) +
                       " or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.",
                   hint};
    // An unknown name may be newer than the schema picture, so it is a MissingName and can lead to
    // a reload. A known function called with the wrong arguments is a plain RestError.
    if (candidates.empty()) throw MissingName(error);
    throw RestError(error);
  }

  // Describes the result as a Relation, so that read_node and the filter checks treat it like a
  // table.
  void plan_call_result(Plan& plan, CallSpec& call) {
    const Function& f = *call.function;
    auto result = std::make_shared<Relation>();
    result->schema = f.schema;
    result->name = f.name;
    if (f.returns == Function::Returns::composite && f.return_relation) {
      // The copy also takes over the table's own schema and name, by which foreign keys are
      // matched, so embeds work on the returned rows as they do on the table.
      if (const Relation* r = schema_.relation(f.return_schema, *f.return_relation)) *result = *r;
      call.shape = f.returns_set ? CallSpec::Shape::rows : CallSpec::Shape::single_row;
    } else if (f.returns == Function::Returns::record && !f.out_columns.empty()) {
      result->columns = f.out_columns;
      result->kind = 'c';
      call.shape = f.returns_set ? CallSpec::Shape::rows : CallSpec::Shape::single_row;
    } else if (f.returns == Function::Returns::void_type) {
      call.shape = CallSpec::Shape::nothing;
    } else {
      // A plain value becomes a relation with one column, giving the later steps a column to refer
      // to.
      result->columns.push_back({"pgrst_scalar", f.return_type, true, {}, false});
      call.shape = f.returns_set ? CallSpec::Shape::scalars : CallSpec::Shape::scalar;
    }
    call.result = result;
    bool row_shaped = call.shape == CallSpec::Shape::rows || call.shape == CallSpec::Shape::single_row;
    // A result that is not made of rows has no columns to choose from, so only a lone star is
    // accepted as an explicit select.
    if (!row_shaped && request_.select_given &&
        !(request_.select.size() == 1 && request_.select[0].kind == SelectItem::Kind::star)) {
      fail(400, "PGRST100", "\"failed to parse select parameter\": the function " + qualified(f.schema, f.name) +
                                " does not return rows");
    }
    // An empty item list makes read_node emit a star, which is what the shapes without rows get.
    plan.root = read_node(*call.result, row_shaped ? request_.select : std::vector<SelectItem>{}, {});
  }

  // Held by reference: a Planner is meant to live only for one make_plan call, while both objects
  // exist.
  const ApiRequest& request_;
  const Schema& schema_;
  int next_alias_ = 0;
};

}  // namespace

Plan make_plan(const ApiRequest& request, const Schema& schema) { return Planner(request, schema).plan(); }

}  // namespace norvane::server::rest
