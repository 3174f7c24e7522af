#pragma once
// Stage one: the HTTP request (path, query string, headers, body) read into one typed value.
// Nothing here knows the schema or opens a connection.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "ast.hpp"
#include "rest.hpp"

namespace norvane::server::rest {

enum class Action { read, insert, update, remove, call };
enum class ReturnMode { minimal, representation, headers_only };
enum class Resolution { none, merge_duplicates, ignore_duplicates };
enum class MediaType { json, single_object };

struct Preferences {
  std::optional<ReturnMode> return_mode;
  bool count_exact = false;
  Resolution resolution = Resolution::none;
  bool missing_default = false;
};

// A query parameter that is neither reserved nor a logic group: a filter, or on a
// procedure read an argument (decided once the procedure's argument names are known).
struct FilterParam {
  std::string key;
  std::string raw_value;
  EmbedPath path;
  std::optional<Condition> condition;  // absent when the value does not parse as a filter
  std::string parse_error;             // why, as the JSON error the answer would carry
};

struct ApiRequest {
  Action action = Action::read;
  bool head = false;
  std::string schema = "public";
  std::string target;  // table, view or procedure name
  std::vector<SelectItem> select;  // empty: "*"
  bool select_given = false;
  std::vector<FilterParam> filters;
  std::vector<Scoped<Condition>> logic;
  std::vector<Scoped<std::vector<OrderTerm>>> order;
  std::vector<Scoped<long long>> limits;
  std::vector<Scoped<long long>> offsets;
  std::optional<std::pair<long long, std::optional<long long>>> range_header;  // first, last
  std::optional<std::vector<std::string>> columns;
  std::vector<std::string> on_conflict;
  Preferences prefer;
  MediaType media = MediaType::json;
  bool strip_nulls = false;
  std::optional<nlohmann::json> payload;  // parsed JSON body of writes and procedure calls
};

// `exposed_schemas` limits Accept-Profile / Content-Profile; the first is the default.
ApiRequest parse_request(const Request& request, const std::vector<std::string>& exposed_schemas);

std::string percent_decode(std::string_view text);

// The name a path under /rest/v1 names, decoded as the request stage reads it, and whether
// it is a procedure's ("/rpc/NAME").
struct PathTarget {
  std::string name;
  bool procedure = false;
};
PathTarget path_target(std::string_view rest_path);

}  // namespace norvane::server::rest
