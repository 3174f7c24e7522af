#pragma once
// A database job every server runs on its own thread: the due-date reminders and overdue
// acknowledgements hourly, the triage daily. The SQL it runs takes the database's advisory
// locks, so one server does the work.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/pool.hpp"

namespace norvane::server {

class PeriodicJob {
 public:
  PeriodicJob(db::Pool& pool, std::string name, std::string sql, std::vector<std::optional<std::string>> params,
              std::chrono::seconds period = std::chrono::hours(1));
  ~PeriodicJob();
  PeriodicJob(const PeriodicJob&) = delete;
  PeriodicJob& operator=(const PeriodicJob&) = delete;

 private:
  void run(std::stop_token stop);

  db::Pool& pool_;
  std::string name_;
  std::string sql_;
  std::vector<std::optional<std::string>> params_;
  std::chrono::seconds period_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace norvane::server
