#pragma once
// Listeners of the program. Each plain HTTP connection is served by its own thread with
// blocking reads (handlers block on the database anyway); upgraded WebSockets move to the
// shared asynchronous I/O threads.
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

class Server {
 public:
  explicit Server(int io_threads = 2);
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
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace norvane::server::http
