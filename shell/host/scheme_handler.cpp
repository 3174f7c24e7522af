// The local origin: embedded files for every path, and the bridge endpoint under "/__ipc/".

#include <atomic>
#include <cstring>
#include <memory>

#include "assets/asset_protocol.hpp"
#include "host/shell_host.hpp"

namespace norvane::shell {
namespace {

constexpr std::string_view kIpcPrefix = "/__ipc/";

// Holds what finish needs for one response. The headers list is for extras only, because finish
// itself adds Content-Type and nosniff.
struct Answer {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Completes a request with an in-memory body. Call it on the main thread and once per request,
// since WebKit accepts a single finish for each.
void finish(WebKitURISchemeRequest* request, Answer answer) {
  // The bytes own the body: a whole drawing is not copied once more on its way out.
  auto* body = std::make_unique<std::string>(std::move(answer.body)).release();
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), +[](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request, response and stream hold their own references, so the local ones are dropped
  // here. The body string is deleted with the last reference to the bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

Answer error_answer(int status, const std::string& message) {
  // The message is sent as a JSON string with its quotes escaped, so the page can parse a failure
  // the same way as a JSON result.
  return {status,
          "application/json; charset=utf-8",
          nlohmann::json(message).dump(),
          {{"Cache-Control", "no-store"}}};
}

std::string read_body(WebKitURISchemeRequest* request) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  std::string data;
  if (body == nullptr) return data;
  char buffer[65536];
  for (;;) {
    // One read may return less than the buffer holds. A body of 150000 bytes needs at least three
    // reads with data before the one that ends the loop.
    const gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  g_object_unref(body);
  return data;
}

std::string header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  return value != nullptr ? value : "";
}

void serve_ipc(Host& host, WebKitURISchemeRequest* request, const std::string& path) {
  // The prefix is cut off by length, so "/__ipc/plugin:app|name" gives the key "plugin:app|name".
  // The caller has already checked that the path starts with the prefix.
  const std::string key = percent_decode(std::string_view(path).substr(kIpcPrefix.size()));
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);

  // A remote page shown in the same view (a sign-in provider) reaches none of this: it has
  // no invoke key, and the view no longer shows local content.
  const bool from_main_view = webkit_uri_scheme_request_get_web_view(request) == host.web_view();
  // All three conditions must hold for a request to count as local. The result does not refuse
  // anything by itself; it is passed to the access list below, which decides.
  const bool local = from_main_view && host.shows_local_content() &&
                     header(headers, "X-Norvane-Invoke-Key") == host.invoke_key();
  if (method == nullptr || std::strcmp(method, "POST") != 0) {
    finish(request, error_answer(405, "the bridge accepts POST only"));
    return;
  }
  // Host::dispatch cuts the key at fixed positions without checking it again, so both the
  // "plugin:" prefix and the bar must be present from here on.
  if (key.rfind("plugin:", 0) != 0 || key.find('|') == std::string::npos) {
    finish(request, error_answer(400, "malformed command name: " + key));
    return;
  }
  // Permission is settled before the body is read, so a refused request costs no reading or
  // parsing. A request from another view is checked under an empty window name.
  if (!host.context().acl.permits(key, from_main_view ? "main" : "", local)) {
    finish(request,
           error_answer(
               403, key + " not allowed: the command is not granted to this window and content"));
    return;
  }

  Invocation invocation;
  const std::string content_type = header(headers, "Content-Type");
  std::string body = read_body(request);
  // Comparing only the start of the type also accepts parameters after it. In this branch args
  // stays an empty object and the plugin finds its arguments in the headers.
  if (content_type.rfind("application/octet-stream", 0) == 0) {
    invocation.body = std::move(body);
    if (headers != nullptr) {
      soup_message_headers_foreach(
          headers,
          +[](const char* name, const char* value, gpointer data) {
            std::string lowered(name);
            // std::tolower is undefined for negative values, which a plain char can hold, hence
            // the cast to unsigned char first.
            for (auto& c : lowered)
              c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            static_cast<Invocation*>(data)->headers[lowered] = value;
          },
          &invocation);
    }
  } else if (!body.empty()) {
    // With exceptions switched off, bad JSON comes back as a discarded value. Valid JSON that is
    // not an object, such as [1], is refused too, so plugins can look up names in args directly.
    invocation.args = nlohmann::json::parse(body, nullptr, false);
    if (invocation.args.is_discarded() || !invocation.args.is_object()) {
      finish(request, error_answer(400, "the arguments of " + key + " are not a JSON record"));
      return;
    }
  }

  // A plugin may answer long after this function returns, so the request needs its own reference.
  // The task that sends the answer releases it, which means each accepted command has to respond
  // once.
  g_object_ref(request);
  // Copies of the Respond function share this flag. The first call sets it and any later call
  // returns without touching the request, which may already be released.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  Respond respond = [request, answered](Reply reply) {
    if (answered->exchange(true)) return;
    // WebKit objects belong to the main thread, while plugins may answer from a worker. Only this
    // task touches the request after the reference is taken.
    Host::on_main_thread([request, reply = std::move(reply)]() mutable {
      if (!reply.ok) {
        finish(request, error_answer(400, reply.error));
      } else if (reply.bytes) {
        finish(request,
               {200, "application/octet-stream", *reply.bytes, {{"Cache-Control", "no-store"}}});
      } else {
        finish(request, {200,
                         "application/json; charset=utf-8",
                         reply.value.dump(),
                         {{"Cache-Control", "no-store"}}});
      }
      g_object_unref(request);
    });
  };
  try {
    // A plugin may throw after it has already answered; the shared flag then drops the failure
    // sent below.
    host.dispatch(key, invocation, respond);
  } catch (const std::exception& error) {
    respond(Reply::failure(error.what()));
  }
}

}  // namespace

void handle_scheme_request(Host& host, WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The slash is part of the comparison, so an address whose host merely begins with the local
  // host's name does not match.
  const std::string origin_prefix = std::string(kLocalOrigin) + "/";
  if (uri == nullptr || std::string_view(uri).substr(0, origin_prefix.size()) != origin_prefix) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.rfind(kIpcPrefix, 0) == 0) {
    serve_ipc(host, request, path);
    return;
  }
  // The caller is a C callback, which an exception must not cross, so a failure to serve the asset
  // becomes a 500 answer.
  try {
    const auto& context = host.context();
    auto asset = serve_asset(*context.assets, context.config.policy, path);
    Answer answer{200, asset.media_type, std::move(asset.body), {}};
    if (asset.content_security_policy) {
      answer.headers.emplace_back("Content-Security-Policy", *asset.content_security_policy);
      answer.headers.emplace_back("Cache-Control", "no-cache");
    }
    finish(request, std::move(answer));
  } catch (const std::exception& error) {
    finish(request, {500, "text/plain; charset=utf-8", error.what(), {}});
  }
}

}  // namespace norvane::shell
