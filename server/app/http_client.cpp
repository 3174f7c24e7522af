#include "app/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "http/message.hpp"

namespace norvane::server {

namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

OutgoingResponse perform(const std::string& url, curl_slist* headers, const std::string* form,
                         long timeout_seconds = 15) {
  OutgoingResponse response;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {0, {}, "curl failed to initialise"};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeout_seconds);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.body);
  if (form) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, form->c_str());
  CURLcode result = curl_easy_perform(curl.get());
  if (result != CURLE_OK) {
    response.error = curl_easy_strerror(result);
    return response;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

struct CappedBody {
  std::string* body;
  std::size_t cap;
};

std::size_t collect_capped(char* data, std::size_t size, std::size_t count, void* user) {
  auto* target = static_cast<CappedBody*>(user);
  const std::size_t room = target->cap - std::min(target->cap, target->body->size());
  target->body->append(data, std::min(room, size * count));
  return size * count;  // the rest is read and dropped, so the status still counts
}

}  // namespace

OutgoingResponse post_pinned(const PinnedPost& post) {
  OutgoingResponse response;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {0, {}, "curl failed to initialise"};
  const bool v6 = post.address.find(':') != std::string::npos;
  const std::string pin =
      post.host + ":" + std::to_string(post.port) + ":" + (v6 ? "[" + post.address + "]" : post.address);
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> resolve(curl_slist_append(nullptr, pin.c_str()), curl_slist_free_all);
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  for (const auto& header : post.headers) headers.reset(curl_slist_append(headers.release(), header.c_str()));
  CappedBody sink{&response.body, post.max_read};
  curl_easy_setopt(curl.get(), CURLOPT_URL, post.url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, post.timeout_seconds);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect_capped);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, post.body.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size()));
  CURLcode result = curl_easy_perform(curl.get());
  if (result != CURLE_OK) {
    response.error = curl_easy_strerror(result);
    return response;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

OutgoingResponse post_form(const std::string& url,
                           const std::vector<std::pair<std::string, std::string>>& fields,
                           long timeout_seconds) {
  std::string form = http::build_query(fields);
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  headers =
      curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded;charset=utf-8");
  auto response = perform(url, headers, &form, timeout_seconds);
  curl_slist_free_all(headers);
  return response;
}

OutgoingResponse get_with_bearer(const std::string& url, const std::string& token,
                                 long timeout_seconds) {
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
  auto response = perform(url, headers, nullptr, timeout_seconds);
  curl_slist_free_all(headers);
  return response;
}

OutgoingResponse post_json_with_bearer(const std::string& url, const std::string& token,
                                       const std::string& json, long timeout_seconds) {
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
  auto response = perform(url, headers, &json, timeout_seconds);
  curl_slist_free_all(headers);
  return response;
}

bool outgoing_url_allowed(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  const auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(parsed.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
  };
  if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD)) return false;
  const std::string scheme = part(CURLUPART_SCHEME).value_or(""), host = part(CURLUPART_HOST).value_or("");
  if (host.empty()) return false;
  if (scheme == "https") return true;
  return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

}  // namespace norvane::server
