#pragma once
// Hands captured row changes to the channels subscribed to them, one change after another
// on a worker thread, after checking that each subscriber may read the row: the row is read
// back by its primary key in a transaction as the subscriber, so row-level security decides.
// A table that registered an owner column is read back only for the row's owner.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "auth/caller.hpp"
#include "db/pool.hpp"
#include "realtime/changes.hpp"

namespace norvane::server::realtime {

class ChangeSubscriber {
 public:
  virtual ~ChangeSubscriber() = default;
  // Who the subscriber acts as now; nothing once its token has expired.
  virtual std::optional<auth::Caller> change_caller() const = 0;
  virtual const std::vector<ChangeBinding>& change_bindings() const = 0;
  // payload is {ids, data} as the client expects it.
  virtual void deliver_change(const nlohmann::json& payload) = 0;
};

class ChangeFeed {
 public:
  explicit ChangeFeed(db::Pool& pool);
  ~ChangeFeed();

  void subscribe(const std::shared_ptr<ChangeSubscriber>& subscriber);
  void unsubscribe(const ChangeSubscriber* subscriber);
  void push(nlohmann::json change);

 private:
  void run();
  void dispatch(const nlohmann::json& change);
  bool may_read(const auth::Caller& caller, const nlohmann::json& change);
  bool may_read_deleted(const auth::Caller& caller, const nlohmann::json& change);

  db::Pool& pool_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<nlohmann::json> queue_;
  std::vector<std::weak_ptr<ChangeSubscriber>> subscribers_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace norvane::server::realtime
