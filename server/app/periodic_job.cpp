#include "app/periodic_job.hpp"

#include <iostream>

namespace norvane::server {

PeriodicJob::PeriodicJob(db::Pool& pool, std::string name, std::string sql,
                         std::vector<std::optional<std::string>> params, std::chrono::seconds period)
    : pool_(pool),
      name_(std::move(name)),
      sql_(std::move(sql)),
      params_(std::move(params)),
      period_(period),
      thread_([this](std::stop_token stop) { run(stop); }) {}

PeriodicJob::~PeriodicJob() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void PeriodicJob::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    try {
      pool_.with_owner_transaction([this](PGconn* c) {
        db::exec(c, sql_, params_);
        return true;
      });
    } catch (const std::exception& error) {
      if (stop.stop_requested()) return;
      std::clog << name_ << ": " << error.what() << '\n';
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, stop, period_, [] { return false; });
  }
}

}  // namespace norvane::server
