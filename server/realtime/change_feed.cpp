#include "realtime/change_feed.hpp"

#include <iostream>
#include <map>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

std::string quote_identifier(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

// A row of a table that names its owner column reaches only its owner (and the service).
bool owned_by_another(const json& change, const auth::Caller& caller) {
  if (caller.service()) return false;
  const auto owner_column = change.find("owner_column");
  if (owner_column == change.end() || !owner_column->is_string()) return false;
  const auto record = change.find("record");
  if (record == change.end() || !record->is_object()) return false;
  const auto owner = record->find(owner_column->get<std::string>());
  return owner == record->end() || !owner->is_string() || owner->get<std::string>() != caller.user_id;
}

}  // namespace

ChangeFeed::ChangeFeed(db::Pool& pool) : pool_(pool), worker_([this] { run(); }) {}

ChangeFeed::~ChangeFeed() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void ChangeFeed::subscribe(const std::shared_ptr<ChangeSubscriber>& subscriber) {
  std::lock_guard lock(mutex_);
  subscribers_.push_back(subscriber);
}

void ChangeFeed::unsubscribe(const ChangeSubscriber* subscriber) {
  std::lock_guard lock(mutex_);
  std::erase_if(subscribers_, [&](const std::weak_ptr<ChangeSubscriber>& weak) {
    const auto alive = weak.lock();
    return !alive || alive.get() == subscriber;
  });
}

void ChangeFeed::push(json change) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(change));
  }
  wake_.notify_one();
}

void ChangeFeed::run() {
  for (;;) {
    json change;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      change = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      dispatch(change);
    } catch (const std::exception& error) {
      std::clog << "realtime: change delivery failed: " << error.what() << '\n';
    }
  }
}

void ChangeFeed::dispatch(const json& change) {
  std::vector<std::shared_ptr<ChangeSubscriber>> subscribers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : subscribers_) {
      if (auto alive = weak.lock()) subscribers.push_back(std::move(alive));
    }
  }
  const bool deleted = change.value("type", "") == "DELETE";
  std::optional<json> data;
  std::map<std::string, bool> readable_by;  // per role and user: one check each
  for (const auto& subscriber : subscribers) {
    json ids = json::array();
    for (const ChangeBinding& binding : subscriber->change_bindings()) {
      if (binding_matches(binding, change)) ids.push_back(binding.id);
    }
    if (ids.empty()) continue;
    const auto caller = subscriber->change_caller();
    if (!caller || owned_by_another(change, *caller)) continue;
    const std::string who = caller->role + "/" + caller->user_id;
    auto found = readable_by.find(who);
    if (found == readable_by.end())
      found = readable_by.emplace(who, deleted ? may_read_deleted(*caller, change) : may_read(*caller, change)).first;
    if (!found->second) continue;
    if (!data) data = change_data(change);
    subscriber->deliver_change({{"ids", ids}, {"data", *data}});
  }
}

// A deleted row cannot be read back: its old record's project decides, and a row without one
// reaches only the service.
bool ChangeFeed::may_read_deleted(const auth::Caller& caller, const json& change) {
  if (caller.service()) return true;
  const json old = change.value("old_record", json::object());
  const auto project = old.find("project_id");
  if (project == old.end() || !project->is_string()) return false;
  bool may = false;
  try {
    pool_.with_caller_transaction(caller, [&](PGconn* connection) {
      may = db::exec(connection, "select public.project_role($1::uuid) is not null",
                     {project->get<std::string>()})
                .text(0, 0) == "t";
      return false;
    });
  } catch (const db::Error&) {
    return false;
  }
  return may;
}

bool ChangeFeed::may_read(const auth::Caller& caller, const json& change) {
  const json key = change.value("primary_key", json::array());
  if (!key.is_array() || key.empty()) return false;
  const std::string table = quote_identifier(change.value("schema", "")) + "." +
                            quote_identifier(change.value("table", ""));
  std::string sql = "select 1 from " + table + " t where ";
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (!key[i].is_string()) return false;
    const std::string column = quote_identifier(key[i].get<std::string>());
    if (i > 0) sql += " and ";
    sql += "t." + column + " = (jsonb_populate_record(null::" + table + ", $1::jsonb))." + column;
  }
  bool found = false;
  try {
    pool_.with_caller_transaction(caller, [&](PGconn* connection) {
      found = db::exec(connection, sql, {change.value("record", json::object()).dump()}).rows() > 0;
      return false;
    });
  } catch (const db::Error&) {
    return false;  // no grant on the table is no access to its rows
  }
  return found;
}

}  // namespace norvane::server::realtime
