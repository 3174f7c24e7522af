#pragma once
// Captured changes waiting for delivery, queued per project and served in turn, so that one
// project's bulk write waits behind a single change of every other project instead of holding
// them all up. A project's changes go out in order: while a worker serves one of them, that
// project is out of the turns.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace norvane::server::realtime {

// The queue a change waits in: its row's project, else its table (rows of no project).
std::string change_queue_key(const nlohmann::json& change);

class ChangeQueue {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ChangeQueue(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  struct Turn {
    std::string key;
    std::shared_ptr<const nlohmann::json> change;
  };

  // Waits while max_bytes are queued (the rest then waits in the database's notification
  // queue). False once stopped.
  bool push(nlohmann::json change, std::size_t bytes);
  // The oldest change of the next project in turn; nothing once stopped.
  std::optional<Turn> take();
  // The change take() handed out went out (or cannot ever): the project's next one follows.
  void done(const Turn& turn);
  // The change could not be decided now: it stays first of its project, which rejoins the
  // turns after `delay`.
  void retry(const Turn& turn, Clock::duration delay);
  void stop();

 private:
  struct Entry {
    std::shared_ptr<const nlohmann::json> change;
    std::size_t bytes;
  };
  struct Project {
    std::deque<Entry> changes;
    bool serving = false;
  };
  void rejoin(const std::string& key);  // under mutex_

  const std::size_t max_bytes_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::unordered_map<std::string, Project> projects_;
  std::deque<std::string> turns_;
  std::vector<std::pair<Clock::time_point, std::string>> delayed_;
  std::size_t bytes_ = 0;
  bool stopping_ = false;
};

}  // namespace norvane::server::realtime
