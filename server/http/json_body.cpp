/*
 * Counts open brackets in one pass over the raw text, without recursion, so that parse_client_json
 * can turn deep input away before the library builds a value from it.
 */
#include "http/json_body.hpp"

namespace norvane::server::http {

bool json_nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The outermost bracket is depth 1, so with a limit of 64 the 65th nested one ends the scan.
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

nlohmann::json parse_client_json(std::string_view text) {
  if (!json_nesting_within(text)) return nlohmann::json::value_t::discarded;
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace norvane::server::http
