/*
 * Jobs wait in one queue under one mutex; a worker takes the front job, lets go of the mutex while
 * its own engine runs it, then looks for the next. UserSlots separately counts requests per user
 * and gives a slot back when the last copy of its pointer goes.
 */
#include "ax/worker_pool.hpp"

namespace norvane::server::ax {

WorkerPool::WorkerPool(std::size_t workers, std::size_t queue_limit, const std::filesystem::path& tessdata)
    : queue_limit_(queue_limit), wakeups_(workers) {
  // All engines exist before the first thread starts, as a thread may index engines_ at once.
  for (std::size_t i = 0; i < workers; ++i) engines_.push_back(std::make_unique<OcrEngine>(tessdata));
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { run(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (auto& wakeup : wakeups_) wakeup.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool WorkerPool::try_submit(Job job) {
  std::lock_guard lock(mutex_);
  // Idle workers add room: with two idle and a limit of three, the sixth queued job is refused.
  if (queue_.size() >= idle_ + queue_limit_) return false;
  queue_.push_back(std::move(job));
  if (!waiting_.empty()) {
    wakeups_[waiting_.back()].notify_one();
    waiting_.pop_back();
  }
  return true;
}

void WorkerPool::run(std::size_t worker) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    while (!stopping_ && queue_.empty()) {
      waiting_.push_back(worker);
      wakeups_[worker].wait(lock);
      // A submit takes its worker off the list; a spurious wake-up leaves it on.
      std::erase(waiting_, worker);
    }
    --idle_;
    // Checked before the queue, so jobs still waiting at shutdown are dropped.
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job(*engines_[worker]);
    lock.lock();
  }
}

std::shared_ptr<void> UserSlots::acquire(const std::string& user) {
  std::lock_guard lock(mutex_);
  int& count = in_flight_[user];
  if (count >= per_user_) return nullptr;
  ++count;
  // The deleter uses this, so the UserSlots must outlive its slots.
  return std::shared_ptr<void>(static_cast<void*>(this), [this, user](void*) {
    std::lock_guard release(mutex_);
    if (--in_flight_[user] == 0) in_flight_.erase(user);
  });
}

}  // namespace norvane::server::ax
