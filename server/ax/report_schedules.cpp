/*
 * One background thread asks the database to run the report schedules for today's date in Seoul,
 * first at start and then after each interval, until the scheduler is destroyed.
 */
#include "ax/report_schedules.hpp"

#include <condition_variable>
#include <iostream>
#include <mutex>

namespace norvane::server::ax {

// The thread uses pool_ and every_, so it must stay the last member declared.
ReportScheduler::ReportScheduler(db::Pool& pool, std::chrono::seconds every)
    : pool_(pool), every_(every), thread_([this](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        while (!stop.stop_requested()) {
          run_once();
          std::unique_lock lock(mutex);
          // The predicate is always false, so only the timeout or a stop request ends the wait.
          wake.wait_for(lock, stop, every_, [] { return false; });
        }
      }) {}

ReportScheduler::~ReportScheduler() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

// An exception leaving the thread would end the process, so it is logged here.
void ReportScheduler::run_once() {
  try {
    pool_.with_owner_transaction([](PGconn* connection) {
      db::exec(connection, "select public.run_report_schedules((now() at time zone 'Asia/Seoul')::date)");
      return true;
    });
  } catch (const std::exception& error) {
    // The next hour tries again; a draft is never made twice.
    std::clog << "report schedules: " << error.what() << '\n';
  }
}

}  // namespace norvane::server::ax
