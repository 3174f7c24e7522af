#pragma once
// Outgoing HTTPS requests (OAuth providers, the AI proxy's outside model, webhooks).
#include <string>
#include <utility>
#include <vector>

namespace norvane::server {

struct OutgoingResponse {
  long status = 0;  // 0: no answer
  std::string body;
  std::string error;
};

OutgoingResponse post_form(const std::string& url,
                           const std::vector<std::pair<std::string, std::string>>& fields,
                           long timeout_seconds = 15);
// A GET with a Bearer token, given up after timeout_seconds.
OutgoingResponse get_with_bearer(const std::string& url, const std::string& token,
                                 long timeout_seconds = 15);
// A JSON POST with a Bearer token, given up after timeout_seconds.
OutgoingResponse post_json_with_bearer(const std::string& url, const std::string& token,
                                       const std::string& json, long timeout_seconds);

// A POST to a checked address only: the host is pinned to `address`, redirects are not
// followed, and at most max_read bytes of the answer are kept.
struct PinnedPost {
  std::string url, host, address;
  int port = 0;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  long timeout_seconds = 10;
  std::size_t max_read = 64 * 1024;
};
OutgoingResponse post_pinned(const PinnedPost& post);

// A configured service address this server may send keys and signed assertions to, read by
// the parser that will make the request: https, or plain http to this machine; never with a
// user name or password ("http://127.0.0.1:1@other.example/" is a request to other.example).
bool outgoing_url_allowed(const std::string& url);

}  // namespace norvane::server
