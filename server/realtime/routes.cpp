/*
 * Sets up the realtime WebSocket endpoint and the HTTP broadcast endpoint on one shared Runtime. A
 * socket request becomes a Session registered with that runtime; a POST is parsed into messages,
 * checked against the caller's rights, then handed to the runtime's hub. Both handlers hold the
 * runtime by shared_ptr, so it lives at least as long as they do.
 */
#include "realtime/routes.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "realtime/access.hpp"
#include "realtime/runtime.hpp"
#include "realtime/send_rules.hpp"
#include "realtime/session.hpp"
#include "http/json_body.hpp"

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

constexpr std::string_view kBroadcastPath = "/realtime/v1/api/broadcast";

// Unset, non-numeric, zero and negative values all give the fallback. strtol stops at the first
// character that is not a digit, so "15s" counts as 15.
long positive_setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  const long number = value ? std::strtol(value, nullptr, 10) : 0;
  return number > 0 ? number : fallback;
}

std::chrono::seconds seconds_setting(const char* name, long fallback) {
  return std::chrono::seconds(positive_setting(name, fallback));
}

// An empty error means success and gives the body {}.
http::Response answer(int status, const std::string& error) {
  if (error.empty()) return http::json_response(status, "{}");
  return http::json_response(status, json{{"error", error}, {"message", error}}.dump());
}

// Broadcasts over HTTP are held to the size limit of socket frames.
http::RouteOptions broadcast_options() {
  http::RouteOptions options;
  options.max_body = kMaxFrameBytes;
  return options;
}

struct Outgoing {
  std::string topic;
  std::string event;
  json payload;
  bool is_private = false;
};

// Both shapes the client posts: {messages: [{topic, event, payload, private}]} to the base
// path, or the payload itself to /<topic>/events/<event>[?private=true].
std::optional<std::vector<Outgoing>> outgoing_messages(const http::Request& request) {
  // An empty body is read as JSON null, so it is not reported as a parse failure here, but both
  // shapes below refuse null.
  const json body = http::parse_client_json(request.body.empty() ? "null" : request.body);
  if (body.is_discarded()) return std::nullopt;
  const std::string_view rest = http::path_under(request.path, kBroadcastPath);
  std::vector<Outgoing> messages;
  if (rest.empty() || rest == "/") {
    if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array())
      return std::nullopt;
    // One malformed entry rejects the whole request, while an empty list is valid and sends
    // nothing.
    for (const json& entry : body["messages"]) {
      // A missing field yields null, which is not a string, so absent and wrongly typed fields
      // take the same exit.
      if (!entry.is_object() || !entry.value("topic", json()).is_string() ||
          !entry.value("event", json()).is_string()) {
        return std::nullopt;
      }
      messages.push_back({entry["topic"], entry["event"], entry.value("payload", json::object()),
                          entry.value("private", false)});
    }
    return messages;
  }
  // "/<topic>/events/<event>": the path is already percent-decoded, and topics hold no "/".
  const auto marker = rest.find("/events/");
  // A marker below 2 means the topic is empty, as in "//events/x", where it is 1.
  if (body.is_null() || marker == std::string_view::npos || marker < 2) return std::nullopt;
  // For "/room/events/cursor" the marker is 5: the topic is the 4 characters from 1, "room", and
  // the event starts at 13, past the 8 characters of "/events/".
  messages.push_back({std::string(rest.substr(1, marker - 1)), std::string(rest.substr(marker + 8)),
                      body, request.query_param("private").value_or("") == "true"});
  return messages;
}

}  // namespace

void register_routes(Services& services) {
  // positive_setting never returns less than 1 here, so the cast to an unsigned type cannot wrap.
  const ChangeFeedLimits feed_limits{
      .workers = static_cast<std::size_t>(positive_setting("NORVANE_REALTIME_FEED_WORKERS", 2))};
  auto runtime =
      std::make_shared<Runtime>(services.pool, services.settings.keys,
                                seconds_setting("NORVANE_REALTIME_IDLE_TIMEOUT", 60),
                                seconds_setting("NORVANE_REALTIME_RECHECK_SECONDS", 60),
                                feed_limits);

  services.api.add_websocket(
      "/realtime/v1/websocket",
      [runtime](const http::Request& request, const auth::Caller& caller,
                std::shared_ptr<http::WebSocketConnection> connection)
          -> std::shared_ptr<http::WebSocketSession> {
        const auto version = parse_protocol_version(request.query_param("vsn").value_or(""));
        // The version is settled before a session exists, so a refused connection is closed and
        // never added to the runtime.
        if (!version) {
          connection->close();
          return nullptr;
        }
        auto session = std::make_shared<Session>(runtime, std::move(connection), *version, caller,
                                                 runtime->next_socket_id());
        runtime->add_session(session);
        return session;
      });

  services.api.add(
      std::string(kBroadcastPath),
      [runtime](const http::Request& request, const auth::Caller& caller) {
        if (request.method != "POST") return answer(405, "Method not allowed");
        const auto messages = outgoing_messages(request);
        if (!messages) return answer(400, "Malformed broadcast");
        // All messages are checked before the first is sent. With sending in this loop, a refusal
        // of the third would leave two already delivered.
        for (const Outgoing& message : *messages) {
          const ChannelAccess access =
              channel_access(runtime->pool, caller, message.topic, message.is_private);
          if (!send_rules(runtime->pool, caller, message.topic, access, message.is_private)
                   .allows(message.event)) {
            return answer(message.is_private ? 403 : 401, refused_write_reason(message.topic));
          }
          if (!sender_matches(message.payload, caller)) {
            return answer(403, "Unauthorized: the sender is not the signed-in user");
          }
        }
        for (const Outgoing& message : *messages) {
          // The access checks above use the topic as posted; the channel key and the message use
          // the result of realtime_topic.
          const std::string topic = realtime_topic(message.topic);
          // No channel member stands behind an HTTP post, so the sender is null and every local
          // member of the channel receives it.
          runtime->hub.broadcast(
              channel_key(topic, message.is_private), topic,
              {{"type", "broadcast"}, {"event", message.event}, {"payload", message.payload}},
              nullptr, true);
        }
        return answer(202, "");
      },
      broadcast_options());
}

}  // namespace norvane::server::realtime
