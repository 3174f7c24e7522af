#pragma once
// Background upkeep of stored files: unlinks the files of removed objects as soon as their
// transaction commits (whoever removed them: storage calls, table deletes, triggers), and once
// a day removes abandoned quarantine uploads and drawing versions that never got a file. At
// start it records the content hash of objects stored before uploads recorded one.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "db/pool.hpp"
#include "storage/object_store.hpp"

namespace norvane::server::scan {

class Sweeper {
 public:
  Sweeper(db::Pool& pool, const std::filesystem::path& storage_root,
          std::chrono::seconds daily = std::chrono::hours(24));
  ~Sweeper();
  Sweeper(const Sweeper&) = delete;
  Sweeper& operator=(const Sweeper&) = delete;

 private:
  void run(std::stop_token stop);
  void listen_once(PGconn* connection, std::stop_token stop);
  void daily_sweep();

  db::Pool& pool_;
  storage::ObjectStore store_;
  std::chrono::seconds daily_;
  std::chrono::steady_clock::time_point next_daily_;
  std::jthread thread_;
};

}  // namespace norvane::server::scan
