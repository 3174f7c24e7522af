#include "app/due_reminders.hpp"

#include <iostream>

namespace norvane::server {

DueReminders::DueReminders(db::Pool& pool, std::string zone, std::chrono::seconds period)
    : pool_(pool),
      zone_(std::move(zone)),
      period_(period),
      thread_([this](std::stop_token stop) { run(stop); }) {}

DueReminders::~DueReminders() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void DueReminders::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    try {
      pool_.with_owner_transaction([this](PGconn* c) {
        db::exec(c, "select public.notify_due_records($1)", {zone_});
        db::exec(c, "select public.fire_ack_escalations()");
        return true;
      });
    } catch (const std::exception& error) {
      if (stop.stop_requested()) return;
      std::clog << "due reminders: " << error.what() << '\n';
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, stop, period_, [] { return false; });
  }
}

}  // namespace norvane::server
