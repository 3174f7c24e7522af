#pragma once
// Sends the webhook outbox: every server runs it; each claims due deliveries with SKIP LOCKED
// and a short lease, so none is sent twice at once. Each POST goes to the address checked
// again now, pinned to it, and carries the event's signature.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "db/pool.hpp"

namespace norvane::server {

struct WebhookSettings;

class WebhookDispatcher {
 public:
  WebhookDispatcher(db::Pool& pool, const WebhookSettings& settings,
                    std::chrono::milliseconds period = std::chrono::seconds(1));
  ~WebhookDispatcher();
  WebhookDispatcher(const WebhookDispatcher&) = delete;
  WebhookDispatcher& operator=(const WebhookDispatcher&) = delete;

 private:
  void run(std::stop_token stop);
  int dispatch_due();

  db::Pool& pool_;
  const WebhookSettings& settings_;
  std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace norvane::server
