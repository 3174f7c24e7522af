#pragma once
// Handlers registered by path prefix. Plain handlers get the whole body; streaming
// handlers read it themselves in chunks; WebSocket handlers take over an upgraded socket.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auth/caller.hpp"
#include "http/message.hpp"

namespace norvane::server::http {

using Handler = std::function<Response(const Request&, const auth::Caller&)>;

class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Reads up to size bytes into buffer; 0 means the body has ended. Throws on a broken
  // connection or a body beyond the route's limit (PayloadTooLarge).
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  virtual std::optional<std::uint64_t> content_length() const = 0;
};

struct PayloadTooLarge : std::runtime_error {
  PayloadTooLarge() : std::runtime_error("request body too large") {}
};

using StreamingHandler = std::function<Response(const Request&, const auth::Caller&, BodyReader&)>;

// The server side of one WebSocket: thread-safe, callable from any thread.
class WebSocketConnection {
 public:
  virtual ~WebSocketConnection() = default;
  virtual void send_text(std::string message) = 0;
  virtual void send_binary(std::string message) = 0;
  virtual void close() = 0;
};

// What a WebSocket handler keeps per connection. Callbacks arrive one at a time, in order.
class WebSocketSession {
 public:
  virtual ~WebSocketSession() = default;
  virtual void on_message(std::string_view message) = 0;
  virtual void on_close() = 0;
};

using WebSocketHandler = std::function<std::shared_ptr<WebSocketSession>(
    const Request&, const auth::Caller&, std::shared_ptr<WebSocketConnection>)>;

struct RouteOptions {
  // Browser navigations (OAuth, mail links) carry no API key.
  bool public_route = false;
  std::uint64_t max_body = 64ull << 20;
};

struct Route {
  std::string prefix;
  RouteOptions options;
  Handler handler;
  StreamingHandler streaming;
  WebSocketHandler websocket;
};

class Router {
 public:
  void add(std::string prefix, Handler handler, RouteOptions options = {});
  void add_streaming(std::string prefix, StreamingHandler handler, RouteOptions options = {});
  void add_websocket(std::string path, WebSocketHandler handler, RouteOptions options = {});
  // Longest registered prefix that ends at a path-segment boundary.
  const Route* match(std::string_view path, bool websocket) const;

 private:
  std::vector<Route> routes_;
};

// Path after a route prefix ("/auth/v1/token" under "/auth/v1" → "/token").
std::string_view path_under(std::string_view path, std::string_view prefix);

}  // namespace norvane::server::http
