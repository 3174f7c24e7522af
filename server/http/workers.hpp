#pragma once
// Threads for requests whose heads have arrived. Handlers block (on the database, on a body
// that arrives slowly), so a request never queues behind another: a thread starts when none
// is idle, and a thread left idle for a while ends.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace norvane::server::http {

class Workers : public std::enable_shared_from_this<Workers> {
 public:
  static std::shared_ptr<Workers> create() { return std::shared_ptr<Workers>(new Workers()); }

  void run(std::function<void()> job);
  // Idle threads end; running jobs finish on their own.
  void stop();

 private:
  Workers() = default;
  void work();

  static constexpr std::chrono::seconds kIdleLife{30};

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace norvane::server::http
