#pragma once
// postgres_changes: the bindings a channel subscribes with and the matching of captured row
// changes against them. Whether a subscriber may see a matching row is checked by the feed
// (change_feed.hpp) in a transaction as that subscriber.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace norvane::server::realtime {

struct ChangeFilter {
  std::string column;
  std::string op;  // eq, neq, lt, lte, gt, gte, in
  std::vector<std::string> values;
};

struct ChangeBinding {
  long long id = 0;
  std::string event;  // "*", "INSERT", "UPDATE", "DELETE"
  std::string schema;
  std::optional<std::string> table;
  std::optional<std::string> filter_text;  // as the client sent it, echoed in the join reply
  std::optional<ChangeFilter> filter;
};

struct BindingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "sheet_id=eq.42", "status=in.(open,closed)". Throws BindingError.
ChangeFilter parse_change_filter(const std::string& text);
// One entry of the join payload's config.postgres_changes. Throws BindingError.
ChangeBinding parse_change_binding(const nlohmann::json& entry, long long id);
// The entry of the join reply the client matches its bindings against.
nlohmann::json binding_reply(const ChangeBinding& binding);

// A captured change as the capture trigger sends it: schema, table, type, commit_timestamp,
// columns, primary_key, record, old_record.
bool binding_matches(const ChangeBinding& binding, const nlohmann::json& change);

// The "data" of the postgres_changes message; the old row is reduced to its primary key.
nlohmann::json change_data(const nlohmann::json& change);

}  // namespace norvane::server::realtime
