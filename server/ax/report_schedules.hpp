#pragma once
// The daily scheduled report drafts: asked of the database at start and then every hour; the
// database makes each draft once (per schedule and period), whichever server asks.
#include <chrono>
#include <thread>

#include "db/pool.hpp"

namespace norvane::server::ax {

class ReportScheduler {
 public:
  explicit ReportScheduler(db::Pool& pool, std::chrono::seconds every = std::chrono::hours(1));
  ~ReportScheduler();
  ReportScheduler(const ReportScheduler&) = delete;
  ReportScheduler& operator=(const ReportScheduler&) = delete;

 private:
  void run_once();

  db::Pool& pool_;
  std::chrono::seconds every_;
  std::jthread thread_;
};

}  // namespace norvane::server::ax
