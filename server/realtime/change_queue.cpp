/*
 * Keeps one line of changes per project and gives the projects turns, so that a project's changes
 * are served in order and one at a time. push fills a line, take hands out its head, and done or
 * retry ends the turn. A key with changes is in turns_, in delayed_ or being served, never in two
 * of these at once. One mutex guards all of it; room_ wakes waiting pushes and ready_ wakes
 * workers.
 */
#include "realtime/change_queue.hpp"

#include <algorithm>

namespace norvane::server::realtime {

using nlohmann::json;

// record comes first, so a row moved between projects follows its new one. Without a text
// project_id on either side the table is the key, as in table:public.users.
std::string change_queue_key(const json& change) {
  for (const char* side : {"record", "old_record"}) {
    const auto row = change.find(side);
    if (row == change.end() || !row->is_object()) continue;
    const auto project = row->find("project_id");
    if (project != row->end() && project->is_string())
      return "project:" + project->get<std::string>();
  }
  return "table:" + change.value("schema", "") + "." + change.value("table", "");
}

bool ChangeQueue::push(json change, std::size_t bytes) {
  const std::string key = change_queue_key(change);
  std::unique_lock lock(mutex_);
  // One change larger than the bound still goes in once the queue is empty.
  room_.wait(lock, [&] { return stopping_ || bytes_ == 0 || bytes_ + bytes <= max_bytes_; });
  if (stopping_) return false;
  auto& project = projects_[key];
  project.changes.push_back({std::make_shared<const json>(std::move(change)), bytes});
  bytes_ += bytes;
  // In other cases the project already has a turn or a delay, or rejoin will queue it.
  if (!project.serving && project.changes.size() == 1) {
    turns_.push_back(key);
    ready_.notify_one();
  }
  return true;
}

std::optional<ChangeQueue::Turn> ChangeQueue::take() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return std::nullopt;
    const auto now = Clock::now();
    auto due = std::stable_partition(delayed_.begin(), delayed_.end(),
                                     [&](const auto& entry) { return entry.first > now; });
    for (auto it = due; it != delayed_.end(); ++it) turns_.push_back(it->second);
    delayed_.erase(due, delayed_.end());
    if (!turns_.empty()) break;
    if (delayed_.empty()) {
      ready_.wait(lock);
    } else {
      const auto next = std::min_element(delayed_.begin(), delayed_.end())->first;
      ready_.wait_until(lock, next);
    }
  }
  std::string key = std::move(turns_.front());
  turns_.pop_front();
  auto& project = projects_.at(key);
  project.serving = true;
  // The change stays at the head until done, so its bytes still count and a retry keeps the order.
  return Turn{std::move(key), project.changes.front().change};
}

void ChangeQueue::rejoin(const std::string& key) {
  auto found = projects_.find(key);
  found->second.serving = false;
  if (found->second.changes.empty()) {
    projects_.erase(found);
    return;
  }
  turns_.push_back(key);
  ready_.notify_one();
}

void ChangeQueue::done(const Turn& turn) {
  {
    std::lock_guard lock(mutex_);
    auto& changes = projects_.at(turn.key).changes;
    bytes_ -= changes.front().bytes;
    changes.pop_front();
    rejoin(turn.key);
  }
  room_.notify_all();
}

void ChangeQueue::retry(const Turn& turn, Clock::duration delay) {
  std::lock_guard lock(mutex_);
  // The line still holds the failed change, so a push meanwhile adds no earlier turn.
  projects_.at(turn.key).serving = false;
  delayed_.emplace_back(Clock::now() + delay, turn.key);
  // A worker may be sleeping without a deadline and has to take this one into account.
  ready_.notify_one();
}

void ChangeQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  room_.notify_all();
}

}  // namespace norvane::server::realtime
