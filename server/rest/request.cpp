/*
 * Reads one HTTP request into an ApiRequest, leaving through fail when the input is refused.
 * parse_request passes the same value through a fixed chain of readers: the target comes first
 * because the action it sets steers the range, query and body readers. Headers settle schema,
 * media type and preferences, while query pairs go through the grammar functions into filters,
 * ordering and limits. The body comes last and is parsed just for inserts, updates and posted
 * procedure calls.
 */
#include "request.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "error.hpp"
#include "grammar.hpp"
#include "http/json_body.hpp"

namespace norvane::server::rest {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The result has at least one element, even for empty input, so callers may use parts[0] and
// back() unchecked. Empty pieces are kept: "a,,b" gives "a", "" and "b".
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::optional<std::string> header(const Request& r, const char* name) {
  auto it = r.headers.find(name);
  if (it == r.headers.end()) return std::nullopt;
  return it->second;
}

long long parse_count(const std::string& text, const char* what) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit a long long. Empty text, "12x", "+5", "-1" and an
  // overflowing number are all answered with 400.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) {
    fail(400, "PGRST100", std::string("\"failed to parse ") + what + " parameter (" + text + ")\"",
         "expecting a non-negative integer");
  }
  return value;
}

// A procedure is called with GET, HEAD or POST; PATCH and DELETE on one fall through to the 405,
// as does an unknown method on a table.
Action action_for(const std::string& method, bool procedure) {
  if (method == "GET" || method == "HEAD") return procedure ? Action::call : Action::read;
  if (method == "POST") return procedure ? Action::call : Action::insert;
  if (!procedure && method == "PATCH") return Action::update;
  if (!procedure && method == "DELETE") return Action::remove;
  fail(405, "PGRST117", "Unsupported HTTP method: " + method);
}

void read_target(const Request& r, ApiRequest& out) {
  const PathTarget target = path_target(r.path);
  // The check sees the decoded name, so "/a%2Fb" is refused just like "/a/b".
  if (target.name.empty() || target.name.find('/') != std::string::npos) {
    fail(404, "PGRST125", "Invalid path specified in request URL");
  }
  out.target = target.name;
  out.action = action_for(r.method, target.procedure);
  out.head = r.method == "HEAD";
}

void read_profile(const Request& r, ApiRequest& out, const std::vector<std::string>& exposed) {
  // Only the header that fits the method is looked at: a Content-Profile on a GET has no effect.
  // Without the header, the default schema set by parse_request stays.
  bool reading = r.method == "GET" || r.method == "HEAD";
  auto profile = header(r, reading ? "Accept-Profile" : "Content-Profile");
  if (!profile) return;
  std::string wanted = trim(*profile);
  if (std::find(exposed.begin(), exposed.end(), wanted) == exposed.end()) {
    std::string list;
    for (const auto& s : exposed) list += (list.empty() ? "" : ", ") + s;
    fail(406, "PGRST106", "Invalid schema: " + wanted, std::nullopt,
         "Only the following schemas are exposed: " + list);
  }
  out.schema = wanted;
}

void read_accept(const Request& r, ApiRequest& out) {
  auto accept = header(r, "Accept");
  if (!accept || trim(*accept).empty()) return;
  // Options are tried in the order written and the first supported one wins; q weights are not
  // compared. "text/html, application/vnd.pgrst.object+json" therefore selects single_object.
  for (const auto& option : split(*accept, ',')) {
    auto parts = split(option, ';');
    std::string type = lower(trim(parts[0]));
    bool stripped = false;
    for (size_t i = 1; i < parts.size(); ++i) {
      if (lower(trim(parts[i])) == "nulls=stripped") stripped = true;
    }
    if (type == "application/json" || type == "*/*" || type == "application/*" ||
        type == "application/vnd.pgrst.array+json") {
      // nulls=stripped counts only with the vendor array type here; on plain application/json it
      // is ignored.
      out.strip_nulls = stripped && type == "application/vnd.pgrst.array+json";
      return;
    }
    if (type == "application/vnd.pgrst.object+json") {
      out.media = MediaType::single_object;
      out.strip_nulls = stripped;
      return;
    }
  }
  fail(406, "PGRST107", "None of these media types are available: " + trim(*accept));
}

void read_prefer(const Request& r, ApiRequest& out) {
  auto prefer = header(r, "Prefer");
  if (!prefer) return;
  // Tokens are applied left to right, so a later one overrides an earlier one of the same kind:
  // "return=minimal, return=representation" ends as representation. All three count modes lead to
  // an exact count.
  for (const auto& item : split(*prefer, ',')) {
    std::string token = lower(trim(item));
    if (token == "return=representation") out.prefer.return_mode = ReturnMode::representation;
    else if (token == "return=minimal") out.prefer.return_mode = ReturnMode::minimal;
    else if (token == "return=headers-only") out.prefer.return_mode = ReturnMode::headers_only;
    else if (token == "count=exact" || token == "count=planned" || token == "count=estimated")
      out.prefer.count_exact = true;
    else if (token == "resolution=merge-duplicates") out.prefer.resolution = Resolution::merge_duplicates;
    else if (token == "resolution=ignore-duplicates") out.prefer.resolution = Resolution::ignore_duplicates;
    else if (token == "missing=default") out.prefer.missing_default = true;
    // Unknown preferences are ignored, as the lenient default of the hosted backend does.
  }
}

void read_range_header(const Request& r, ApiRequest& out) {
  auto range = header(r, "Range");
  // Relies on read_target having set the action. For anything but a table read the header is
  // ignored, even when malformed.
  if (!range || out.action != Action::read) return;
  std::string text = trim(*range);
  if (text.rfind("items=", 0) == 0) text = text.substr(6);
  auto dash = text.find('-');
  if (dash == std::string::npos) return;
  long long first = parse_count(text.substr(0, dash), "Range");
  std::optional<long long> last;
  // "0-9" gives first 0 and last 9, while "10-" leaves last empty for an open end. "-5" fails in
  // parse_count because its first part is empty.
  if (dash + 1 < text.size()) last = parse_count(text.substr(dash + 1), "Range");
  if (last && *last < first) fail(416, "PGRST103", "Requested range not satisfiable");
  out.range_header = {first, last};
}

void read_body(const Request& r, ApiRequest& out) {
  bool writes = out.action == Action::insert || out.action == Action::update ||
                (out.action == Action::call && r.method == "POST");
  // A DELETE, a table read and a procedure called by GET or HEAD leave payload unset, whatever
  // body came with them.
  if (!writes) return;
  auto type = header(r, "Content-Type");
  if (type) {
    // Parameters after ';' are cut off, so "application/json; charset=utf-8" passes. A missing or
    // blank type is taken as JSON.
    std::string media = lower(trim(split(*type, ';')[0]));
    if (!media.empty() && media != "application/json") {
      fail(415, "PGRST107", "None of these media types are available: " + media);
    }
  }
  // A posted call with a blank body means a call without arguments, so it gets an empty object
  // instead of a parse error.
  if (out.action == Action::call && trim(r.body).empty()) {
    out.payload = nlohmann::json::object();
    return;
  }
  out.payload = http::parse_client_json(r.body);
  if (out.payload->is_discarded()) fail(400, "PGRST102", "Empty or invalid json");
  bool object = out.payload->is_object();
  // all_of holds for an empty array, so "[]" is accepted as an insert of no rows. An array mixing
  // in a non-object, such as [{}, 1], is not. Updates and calls take a single object only.
  bool rows = out.payload->is_array() &&
              std::all_of(out.payload->begin(), out.payload->end(), [](const auto& v) { return v.is_object(); });
  if (out.action == Action::insert ? !(object || rows) : !object) {
    fail(400, "PGRST102", "Empty or invalid json");
  }
}

// Keeps the leading segments as the embed path; drop must not exceed the number of segments.
// "a.b.limit" with drop 1 gives {a, b}.
EmbedPath prefix(const std::vector<std::string>& segments, size_t drop) {
  return EmbedPath(segments.begin(), segments.end() - static_cast<long>(drop));
}

void read_param(const std::string& key, const std::string& value, ApiRequest& out) {
  // The reserved names match the whole key, and a repeated one replaces the earlier value. The
  // other kinds are recognised by the last dotted segment and accumulate.
  if (key == "select") {
    out.select = grammar::parse_select(value);
    out.select_given = true;
    return;
  }
  if (key == "columns") {
    out.columns = grammar::parse_column_list(value, "columns");
    return;
  }
  if (key == "on_conflict") {
    out.on_conflict = grammar::parse_column_list(value, "on_conflict");
    return;
  }
  auto segments = split(key, '.');
  const std::string& last = segments.back();
  bool negated_group = segments.size() >= 2 && segments[segments.size() - 2] == "not" &&
                       (last == "or" || last == "and");
  if (last == "or" || last == "and") {
    // "a.not.or" loses two segments and leaves path {a} with a negated group; a bare "or" leaves
    // an empty path, meaning the top level.
    EmbedPath path = prefix(segments, negated_group ? 2 : 1);
    out.logic.push_back({path, grammar::parse_logic(value, last == "and", negated_group)});
  } else if (last == "order") {
    out.order.push_back({prefix(segments, 1), grammar::parse_order(value)});
  } else if (last == "limit") {
    out.limits.push_back({prefix(segments, 1), parse_count(value, "limit")});
  } else if (last == "offset") {
    out.offsets.push_back({prefix(segments, 1), parse_count(value, "offset")});
  } else {
    FilterParam param;
    param.key = key;
    param.raw_value = value;
    param.path = prefix(segments, 1);
    try {
      Condition condition;
      condition.field = grammar::parse_field(last);
      condition.predicate = grammar::parse_predicate(value);
      param.condition = std::move(condition);
    } catch (const RestError& e) {
      // On a procedure the value may be a plain argument rather than a filter, so the parse error
      // is stored beside the raw text. For other actions it ends the request.
      if (out.action != Action::call) throw;
      param.parse_error = e.error().to_json();
    }
    out.filters.push_back(std::move(param));
  }
}

void read_query(const Request& r, ApiRequest& out) {
  // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its key or value.
  // Only the first '=' separates: "a=eq.b=c" gives the value "eq.b=c".
  for (const auto& pair : split(r.query, '&')) {
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string key = percent_decode(pair.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : percent_decode(pair.substr(eq + 1));
    if (key.empty()) continue;
    read_param(key, value, out);
  }
}

}  // namespace

PathTarget path_target(std::string_view rest_path) {
  std::string path = percent_decode(rest_path);
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  while (!path.empty() && path.back() == '/') path.pop_back();
  // Outer slashes are already gone here, so "/rpc/add" names procedure "add", while "/rpc/" has
  // become "rpc" and names a table.
  const bool procedure = path.rfind("rpc/", 0) == 0;
  if (procedure) path = path.substr(4);
  return {std::move(path), procedure};
}

// Orders names by their lower-case bytes, with a shorter prefix first. "Accept" and "accept"
// compare as equivalent, so they share one map entry.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      // This applies to paths as well as queries, since path_target decodes through the same
      // function.
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
               hex(text[i + 2]) >= 0) {
      // "%41" becomes 4 * 16 + 1 = 65, the letter A. An incomplete or non-hex escape such as "%4"
      // or "%zz" is copied as it stands.
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

ApiRequest parse_request(const Request& request, const std::vector<std::string>& exposed_schemas) {
  ApiRequest out;
  // With no exposed schemas the field keeps its "public" default, and any profile header that
  // applies is refused.
  if (!exposed_schemas.empty()) out.schema = exposed_schemas.front();
  read_target(request, out);
  read_profile(request, out, exposed_schemas);
  read_accept(request, out);
  read_prefer(request, out);
  read_range_header(request, out);
  read_query(request, out);
  read_body(request, out);
  return out;
}

}  // namespace norvane::server::rest
