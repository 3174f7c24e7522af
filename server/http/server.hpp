#pragma once
// Listeners of the program. A plain HTTP connection waits for its request heads on the
// shared asynchronous I/O threads and takes a worker thread only once a head has arrived:
// the body, the handler (which blocks on the database anyway) and the answer run there with
// blocking reads and writes. Upgraded WebSockets stay on the I/O threads with their own
// heartbeat.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "auth/caller.hpp"
#include "http/cors.hpp"
#include "http/router.hpp"

namespace norvane::server::http {

using CallerResolver = std::function<auth::CallerResult(const Request&)>;

struct Site {
  std::string name;  // shown in the request log
  Router router;
  CallerResolver resolve_caller;
  Cors cors{{}};
};

// How long a plain HTTP connection may stay open without doing its part, and how many
// places each listener has: a flood on one port must leave the other answering.
struct ConnectionLimits {
  std::chrono::milliseconds request_line_timeout{std::chrono::seconds(5)};  // from its first wait
  std::chrono::milliseconds header_timeout{std::chrono::seconds(10)};       // the whole head
  std::chrono::milliseconds progress_timeout{std::chrono::seconds(30)};  // each body read or write
  std::chrono::milliseconds keep_alive_timeout{std::chrono::seconds(15)};  // between requests
  // Between requests while the listener holds more than three quarters of its connections.
  std::chrono::milliseconds busy_keep_alive_timeout{std::chrono::seconds(2)};
  // After refusing a request whose body is still coming: how long and how much of it to
  // swallow so the client reads the answer instead of a reset connection.
  std::chrono::milliseconds drain_timeout{std::chrono::seconds(3)};
  std::uint64_t drain_bytes = 256ull << 20;
  // A longer request line is answered 414; a larger head (line and headers) 431.
  std::size_t max_request_line_bytes = 32 * 1024;
  std::size_t max_head_bytes = 64 * 1024;
  // Per listener: connections beyond these are answered 503 at once. A full listener first
  // closes the oldest connection waiting for a request, of the address holding the most.
  std::size_t max_connections = 256;
  std::size_t max_connections_per_address = 64;
  // The reverse proxy in front of the server (empty: none): its connections carry many
  // users, so it has no per-address cap and its X-Forwarded-For names the client.
  std::string trusted_proxy;
  // Bytes a WebSocket may hold queued for a peer that reads too slowly; past it the socket
  // is closed (one message larger than this still goes to a peer that has caught up).
  std::size_t max_queued_socket_bytes = 4u << 20;
};

class Server {
 public:
  explicit Server(int io_threads = 2, ConnectionLimits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds a listener and returns its port (port 0 picks a free one); it accepts once started.
  unsigned short bind(const std::string& host, unsigned short port);
  void start(unsigned short port, std::shared_ptr<const Site> site);
  // Blocks until SIGINT or SIGTERM, then stops every listener and connection.
  void run_until_signal();
  void stop();

 private:
  friend class Connection;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace norvane::server::http
