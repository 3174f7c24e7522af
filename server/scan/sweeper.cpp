/*
 * Runs one background thread that waits for storage_retired notifications and sweeps the retired
 * files. The thread first records missing hashes, then stays in listen_once on a pool connection
 * and starts again after an error. Once it runs, only the thread touches next_daily_, so that
 * needs no lock.
 */
#include "scan/sweeper.hpp"

#include <poll.h>

#include <iostream>

namespace norvane::server::scan {

Sweeper::Sweeper(db::Pool& pool, const std::filesystem::path& storage_root,
                 std::chrono::seconds daily)
    : pool_(pool),
      store_(storage_root, pool),
      daily_(daily),
      next_daily_(std::chrono::steady_clock::now()),
      thread_([this](std::stop_token stop) { run(stop); }) {}

Sweeper::~Sweeper() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void Sweeper::daily_sweep() {
  pool_.with_owner_transaction([](PGconn* c) {
    db::exec(c, "select public.sweep_abandoned_uploads()");
    return true;
  });
  // Reached only when the transaction did not throw; otherwise the sweep stays due.
  next_daily_ = std::chrono::steady_clock::now() + daily_;
}

void Sweeper::listen_once(PGconn* connection, std::stop_token stop) {
  // Listening comes before the first sweep, so a file retired in between still sends a
  // notification.
  db::exec(connection, "listen storage_retired");
  store_.sweep_retired_files();  // whatever retired while nobody listened
  while (!stop.stop_requested()) {
    if (std::chrono::steady_clock::now() >= next_daily_) {
      daily_sweep();
      store_.sweep_retired_files();
    }
    // The 500 ms timeout bounds how long a stop request goes unseen here.
    pollfd fd{PQsocket(connection), POLLIN, 0};
    if (::poll(&fd, 1, 500) < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    if (!PQconsumeInput(connection)) throw std::runtime_error(PQerrorMessage(connection));
    bool retired = false;
    // Drains the queue, so several notifications cost one sweep.
    while (PGnotify* notify = PQnotifies(connection)) {
      PQfreemem(notify);
      retired = true;
    }
    if (retired) store_.sweep_retired_files();
    if (PQstatus(connection) != CONNECTION_OK) throw std::runtime_error("connection closed");
  }
  // The pool gets its connection back without the subscription.
  db::exec(connection, "unlisten *");
}

void Sweeper::run(std::stop_token stop) {
  bool hashed = false;
  while (!stop.stop_requested()) {
    try {
      if (!hashed) {
        if (const auto count = store_.record_missing_hashes(stop))
          std::clog << "storage: recorded the hash of " << count << " older objects\n";
        hashed = true;
      }
      pool_.with_connection([&](PGconn* connection) { listen_once(connection, stop); });
    } catch (const std::exception& error) {
      if (stop.stop_requested()) return;
      std::clog << "storage sweep: " << error.what() << '\n';
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

}  // namespace norvane::server::scan
