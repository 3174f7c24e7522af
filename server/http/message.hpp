#pragma once
// Plain request and response values: handlers see these, never sockets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvane::server::http {

bool iequals(std::string_view a, std::string_view b);

// Whether a header value is free of control characters (a tab is allowed): CR and LF would
// end the header line, NUL and the rest are refused by careful peers.
bool safe_header_value(std::string_view value);

// Header names compare case-insensitively; order and repeats are kept.
class Headers {
 public:
  using Entry = std::pair<std::string, std::string>;
  std::optional<std::string> get(std::string_view name) const;
  std::string value_or(std::string_view name, std::string fallback = {}) const;
  bool has(std::string_view name) const { return get(name).has_value(); }
  void add(std::string name, std::string value);
  void set(std::string name, std::string value);
  void remove(std::string_view name);
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

struct Request {
  std::string method;
  std::string target;  // as received: path and query
  std::string path;    // percent-decoded path without the query
  std::string query;   // raw, without '?'
  Headers headers;
  std::string body;  // empty for streaming routes, which read it themselves
  std::string remote_address;

  // First value of a query parameter, percent-decoded.
  std::optional<std::string> query_param(std::string_view name) const;
  // "Bearer x" in Authorization → "x".
  std::optional<std::string> bearer_token() const;
};

// A file answer is streamed from disk instead of held in memory.
struct FileBody {
  std::filesystem::path path;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> length;  // to the end of the file when absent
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  std::optional<FileBody> file;
};

Response json_response(int status, std::string body);
Response text_response(int status, std::string body,
                       std::string content_type = "text/plain; charset=utf-8");
Response redirect_response(int status, std::string location);

// The path as the request log shows it: segments that look like tokens (long base64url
// runs, as in share and guest links) become "[token]".
std::string loggable_path(std::string_view path);

// Query-string helpers shared by every handler.
std::string percent_decode(std::string_view text, bool plus_is_space = true);
std::string percent_encode(std::string_view text);
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);
std::string build_query(const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace norvane::server::http
