/*
 * Runs jobs on detached threads: run() queues one and wakes an idle thread or starts another, and
 * work() takes jobs until none comes within kIdleLife or stop() is called.
 */
#include "http/workers.hpp"

#include <iostream>
#include <thread>

namespace norvane::server::http {

void Workers::run(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  // Each idle thread takes one job; a job beyond them gets a thread of its own.
  const bool enough_idle = jobs_.size() <= idle_;
  lock.unlock();
  if (enough_idle) return ready_.notify_one();
  // Holding a share keeps the pool alive for as long as its detached thread runs.
  std::thread([self = shared_from_this()] { self->work(); }).detach();
}

void Workers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
}

void Workers::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      ++idle_;
      ready_.wait_for(lock, kIdleLife, [&] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (jobs_.empty()) return;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      std::clog << "request worker failed: " << e.what() << '\n';
    }
    // Frees what the job captured before the mutex is taken again.
    job = nullptr;
    lock.lock();
  }
}

}  // namespace norvane::server::http
