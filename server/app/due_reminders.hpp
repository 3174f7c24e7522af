#pragma once
// The hourly due-date reminders and overdue-acknowledgement escalations: every server runs
// the job; the database's advisory lock per hour lets one of them write the notifications,
// and an escalation is kept once per recipient.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "db/pool.hpp"

namespace norvane::server {

class DueReminders {
 public:
  DueReminders(db::Pool& pool, std::string zone, std::chrono::seconds period = std::chrono::hours(1));
  ~DueReminders();
  DueReminders(const DueReminders&) = delete;
  DueReminders& operator=(const DueReminders&) = delete;

 private:
  void run(std::stop_token stop);

  db::Pool& pool_;
  std::string zone_;
  std::chrono::seconds period_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace norvane::server
