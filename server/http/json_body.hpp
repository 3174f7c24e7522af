#pragma once
// The one way the server reads JSON a client sent. Nesting is refused past a fixed depth
// before parsing: the parsed value is later walked recursively (dump, copies, comparisons),
// and a body of a few hundred kilobytes of brackets would exhaust the stack there.
#include <nlohmann/json.hpp>
#include <string_view>

namespace norvane::server::http {

// Ample for every body the product sends; deeper is taken as hostile.
constexpr int kMaxJsonNesting = 64;

// Whether no array or object in text opens deeper than limit (strings are skipped).
bool json_nesting_within(std::string_view text, int limit = kMaxJsonNesting);

// The parsed value, or a discarded value (is_discarded()) when text is not JSON or nests
// deeper than kMaxJsonNesting. Callers answer both as a malformed body.
nlohmann::json parse_client_json(std::string_view text);

}  // namespace norvane::server::http
