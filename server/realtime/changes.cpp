/*
 * Turns a client's subscription entry into a checked binding, decides whether a captured change
 * fits that binding, and builds the data that is sent for the change. Parsing throws for what it
 * cannot apply, so matching relies on a known operator and at least one filter value without
 * checking again. Column values are turned into text before they are compared with the filter,
 * which is text as well. No function keeps state between calls.
 */
#include "realtime/changes.hpp"

#include <charconv>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

// Strings are taken without the quotes dump() would add, else the column value open could not
// equal the filter text open. The number 3 becomes "3", and a null column becomes the text null,
// so eq.null matches it.
std::string value_text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "null";
  return value.dump();
}

// The whole text has to be consumed: "10" is a number, while "10px" and an empty text are not and
// get compared as text.
std::optional<double> as_number(const std::string& text) {
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Numbers compare as numbers, anything else as text.
int compare(const std::string& a, const std::string& b) {
  // Both sides must be numbers for the numeric order. 3 against 10 gives -1 here, whereas as text
  // "3" would sort after "10".
  const auto x = as_number(a), y = as_number(b);
  if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool filter_matches(const ChangeFilter& filter, const json& row) {
  // A null row or a missing column fails every operator, neq included.
  if (!row.is_object() || !row.contains(filter.column)) return false;
  const std::string actual = value_text(row[filter.column]);
  // The parser stores at least one value for every operator, so front() is valid.
  const std::string& wanted = filter.values.front();
  if (filter.op == "eq") return actual == wanted;
  if (filter.op == "neq") return actual != wanted;
  if (filter.op == "in") {
    return std::find(filter.values.begin(), filter.values.end(), actual) != filter.values.end();
  }
  const int order = compare(actual, wanted);
  if (filter.op == "lt") return order < 0;
  if (filter.op == "lte") return order <= 0;
  if (filter.op == "gt") return order > 0;
  return order >= 0;  // gte
}

// Missing and null both come back as an empty string, which callers read as not given. Any other
// type throws instead of being ignored.
std::string optional_string(const json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || found->is_null()) return {};
  if (!found->is_string()) throw BindingError(std::string(key) + " must be a string");
  return found->get<std::string>();
}

}  // namespace

// Splits at the first = and at the first dot after it, so the value may hold both characters:
// name=eq.a.b=c gives column name, operator eq and value a.b=c. A dot before the = stays part of
// the column.
ChangeFilter parse_change_filter(const std::string& text) {
  const auto equals = text.find('=');
  const auto dot = equals == std::string::npos ? std::string::npos : text.find('.', equals);
  if (equals == 0 || dot == std::string::npos) {
    throw BindingError("invalid filter \"" + text + "\": expected column=operator.value");
  }
  ChangeFilter filter;
  filter.column = text.substr(0, equals);
  filter.op = text.substr(equals + 1, dot - equals - 1);
  const std::string value = text.substr(dot + 1);
  static const char* kOperators[] = {"eq", "neq", "lt", "lte", "gt", "gte", "in"};
  if (std::find(std::begin(kOperators), std::end(kOperators), filter.op) == std::end(kOperators)) {
    throw BindingError("invalid filter \"" + text + "\": unknown operator " + filter.op);
  }
  if (filter.op != "in") {
    filter.values.push_back(value);
    return filter;
  }
  if (value.size() < 2 || value.front() != '(' || value.back() != ')') {
    throw BindingError("invalid filter \"" + text + "\": in needs (a,b,...)");
  }
  const std::string list = value.substr(1, value.size() - 2);
  // Runs at least once, so even () yields one empty value and the list is never empty. For the
  // last item comma is npos, and substr then reads to the end.
  for (std::size_t start = 0;;) {
    const auto comma = list.find(',', start);
    std::string item = list.substr(start, comma - start);
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
      item = item.substr(1, item.size() - 2);
    filter.values.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return filter;
}

ChangeBinding parse_change_binding(const json& entry, long long id) {
  if (!entry.is_object()) throw BindingError("postgres_changes entries must be objects");
  ChangeBinding binding;
  binding.id = id;
  binding.event = optional_string(entry, "event");
  // A missing event arrives here as an empty string and is refused too; there is no default.
  if (binding.event != "*" && binding.event != "INSERT" && binding.event != "UPDATE" &&
      binding.event != "DELETE") {
    throw BindingError("invalid event \"" + binding.event + "\"");
  }
  binding.schema = optional_string(entry, "schema");
  if (binding.schema.empty()) throw BindingError("schema is required");
  if (const std::string table = optional_string(entry, "table"); !table.empty())
    binding.table = table;
  if (const std::string filter = optional_string(entry, "filter"); !filter.empty()) {
    binding.filter_text = filter;
    binding.filter = parse_change_filter(filter);
  }
  return binding;
}

// Table and filter are left out when the client gave none, and the filter is echoed as its
// original text, not rebuilt from the parsed parts.
json binding_reply(const ChangeBinding& binding) {
  json reply = {{"id", binding.id}, {"event", binding.event}, {"schema", binding.schema}};
  if (binding.table) reply["table"] = *binding.table;
  if (binding.filter_text) reply["filter"] = *binding.filter_text;
  return reply;
}

bool binding_matches(const ChangeBinding& binding, const json& change) {
  const std::string type = change.value("type", "");
  if (binding.event != "*" && binding.event != type) return false;
  if (binding.schema != "*" && binding.schema != change.value("schema", "")) return false;
  if (binding.table && *binding.table != "*" && *binding.table != change.value("table", "")) {
    return false;
  }
  if (!binding.filter) return true;
  // A deleted row has no new version, so its filter looks at the old one. Indexing a const json
  // requires the key to exist, so the change must carry the row that is chosen here.
  return filter_matches(*binding.filter,
                        type == "DELETE" ? change["old_record"] : change["record"]);
}

json change_data(const json& change) {
  json data = {{"schema", change.value("schema", "")},
               {"table", change.value("table", "")},
               {"commit_timestamp", change.value("commit_timestamp", "")},
               {"type", change.value("type", "")},
               {"columns", change.value("columns", json::array())},
               {"errors", nullptr}};
  const std::string type = data["type"];
  if (type != "DELETE") data["record"] = change.value("record", json::object());
  if (type == "UPDATE" || type == "DELETE") {
    // The old row was never checked against the subscriber's access (a deleted one no longer
    // can be), so only its key leaves the server.
    json key = json::object();
    const json old = change.value("old_record", json::object());
    // A key column the old row lacks is skipped, and a null old row contains no column at all, so
    // the result is then an empty object.
    for (const json& column : change.value("primary_key", json::array())) {
      if (column.is_string() && old.contains(column.get<std::string>()))
        key[column.get<std::string>()] = old[column.get<std::string>()];
    }
    data["old_record"] = key;
  }
  return data;
}

}  // namespace norvane::server::realtime
