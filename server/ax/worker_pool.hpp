#pragma once
// The threads that run AI work, one tesseract engine each, with a bounded queue: a full pool
// refuses at once instead of letting requests wait without end.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ax/ocr.hpp"

namespace norvane::server::ax {

class WorkerPool {
 public:
  using Job = std::function<void(OcrEngine&)>;
  WorkerPool(std::size_t workers, std::size_t queue_limit, const std::filesystem::path& tessdata);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when every worker is busy and queue_limit jobs already wait.
  bool try_submit(Job job);
  // Turns true when the pool stops: running work ends at its next check.
  const std::atomic<bool>* stopping() const { return &stopping_; }

 private:
  void run(std::size_t worker);

  std::size_t queue_limit_;
  std::vector<std::unique_ptr<OcrEngine>> engines_;
  std::vector<std::thread> threads_;
  std::deque<Job> queue_;
  std::size_t idle_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  // One wake-up per worker and the waiting ones, latest last: new work goes to the worker that
  // went idle last, whose caches and allocator arena are still warm.
  std::vector<std::condition_variable> wakeups_;
  std::vector<std::size_t> waiting_;
};

// Requests a user has in flight; a slot is held until its work has ended.
class UserSlots {
 public:
  explicit UserSlots(int per_user) : per_user_(per_user) {}
  // Null when the user already has per_user requests in flight.
  std::shared_ptr<void> acquire(const std::string& user);

 private:
  int per_user_;
  std::map<std::string, int> in_flight_;
  std::mutex mutex_;
};

}  // namespace norvane::server::ax
