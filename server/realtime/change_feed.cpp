/*
 * Delivers captured row changes to subscribers whose bindings match and whose caller may read the
 * row. push queues a change; a worker takes a turn, and dispatch gathers the interested callers,
 * settles their rights from the cache or the database, and delivers. The worker then ends the turn
 * as done or to be retried; without either, that project would stay blocked. mutex_ guards only
 * the subscriber list, which holds its entries weakly.
 */
#include "realtime/change_feed.hpp"

#include <algorithm>
#include <iostream>
#include <map>

namespace norvane::server::realtime {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A row of a table that names its owner column reaches only its owner (and the service).
bool owned_by_another(const json& change, const auth::Caller& caller) {
  // A change without a record is not judged here and goes on to the database's decision; a record
  // that lacks its owner value counts as another's.
  if (caller.service()) return false;
  const auto owner_column = change.find("owner_column");
  if (owner_column == change.end() || !owner_column->is_string()) return false;
  const auto record = change.find("record");
  if (record == change.end() || !record->is_object()) return false;
  const auto owner = record->find(owner_column->get<std::string>());
  return owner == record->end() || !owner->is_string() ||
         owner->get<std::string>() != caller.user_id;
}

// Failures that say "not now" rather than "no": the change is decided again later.
bool worth_retrying(const db::Error& error) {
  // In PostgreSQL, class 53 is insufficient resources, 57014 a cancelled query, 55P03 an
  // unavailable lock, 40001 a serialization failure and 40P01 a deadlock.
  const std::string& state = error.sqlstate;
  return db::is_unavailable(state) || state.rfind("53", 0) == 0 || state == "57014" ||
         state == "55P03" || state == "40001" || state == "40P01";
}

// Rights changes reach the cache at once; the lifetime bounds what they cannot name.
constexpr auto kDecisionLifetime = 30s;

// The table and the values of its scope columns, when the table registered them and the row
// holds them all; a deleted row is decided afresh.
std::optional<std::string> change_scope(const json& change) {
  const auto columns = change.find("scope_columns");
  const auto record = change.find("record");
  if (columns == change.end() || !columns->is_array() || columns->empty() ||
      record == change.end() || !record->is_object())
    return std::nullopt;
  // For schema public, table cells and one scope column holding 7, the scope is public.cells, a
  // newline and 7. dump keeps the text "7" apart from the number and escapes newlines, so values
  // cannot run into each other.
  std::string scope = change.value("schema", "") + "." + change.value("table", "");
  for (const json& column : *columns) {
    const auto value = column.is_string() ? record->find(column.get<std::string>()) : record->end();
    if (value == record->end() || value->is_null()) return std::nullopt;
    scope += '\n' + value->dump();
  }
  return scope;
}

// Callers differ for the cache as long as their claims do (a token's narrower rights).
std::string caller_key(const auth::Caller& caller) {
  return caller.role + "/" + caller.user_id + "/" +
         std::to_string(std::hash<std::string>{}(caller.claims.dump()));
}

// A subscriber and its matching binding ids, kept until the rights are known; caller is an index
// into dispatch's callers, which several entries may share.
struct Pending {
  std::shared_ptr<ChangeSubscriber> subscriber;
  json ids;
  std::size_t caller;
};

}  // namespace

ChangeFeed::ChangeFeed(db::Pool& pool, ChangeFeedLimits limits)
    : pool_(pool), queue_(limits.max_queued_bytes), decided_(kDecisionLifetime) {
  // At least one worker starts, even when the limits say zero.
  for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.workers); ++i)
    workers_.emplace_back([this] { run(); });
}

ChangeFeed::~ChangeFeed() {
  // Must precede the joins: a worker waiting in take would not end otherwise.
  stop();
  for (auto& worker : workers_) worker.join();
}

void ChangeFeed::stop() { queue_.stop(); }

void ChangeFeed::subscribe(const std::shared_ptr<ChangeSubscriber>& subscriber) {
  std::lock_guard lock(mutex_);
  subscribers_.push_back(subscriber);
}

void ChangeFeed::unsubscribe(const ChangeSubscriber* subscriber) {
  std::lock_guard lock(mutex_);
  // Entries whose subscriber is already gone are swept out as well.
  std::erase_if(subscribers_, [&](const std::weak_ptr<ChangeSubscriber>& weak) {
    const auto alive = weak.lock();
    return !alive || alive.get() == subscriber;
  });
}

void ChangeFeed::push(json change, std::size_t bytes) { queue_.push(std::move(change), bytes); }

void ChangeFeed::run() {
  auto backoff = 100ms;
  while (const auto turn = queue_.take()) {
    try {
      dispatch(*turn->change);
    } catch (const db::Error& error) {
      if (worth_retrying(error)) {
        // The change keeps its place at the head of its project. The delay goes from 100 ms
        // through 200, 400, 800 and 1600 to at most 2000; it belongs to the worker, not the
        // change, and starts over once a turn is done.
        queue_.retry(*turn, backoff);
        backoff = std::min<std::chrono::milliseconds>(backoff * 2, 2s);
        continue;
      }
      std::clog << "realtime: a change of " << turn->key << " cannot be delivered: " << error.what()
                << '\n';
    } catch (const std::exception& error) {
      std::clog << "realtime: change delivery failed: " << error.what() << '\n';
    }
    backoff = 100ms;
    queue_.done(*turn);
  }
}

void ChangeFeed::dispatch(const json& change) {
  // Strong references taken under the lock let the rest run without it and keep the subscribers
  // alive through delivery.
  std::vector<std::shared_ptr<ChangeSubscriber>> subscribers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : subscribers_) {
      if (auto alive = weak.lock()) subscribers.push_back(std::move(alive));
    }
  }
  std::vector<Pending> pending;
  std::vector<auth::Caller> callers;
  std::map<std::string, std::size_t> caller_of;  // role and user: one decision each
  for (auto& subscriber : subscribers) {
    json ids = json::array();
    for (const ChangeBinding& binding : subscriber->change_bindings()) {
      if (binding_matches(binding, change)) ids.push_back(binding.id);
    }
    if (ids.empty()) continue;
    auto caller = subscriber->change_caller();
    if (!caller || owned_by_another(change, *caller)) continue;
    // For two subscribers with the same role and user, the first stores index 0 and adds the
    // caller; the second finds 0 and adds nothing.
    const auto [found, added] =
        caller_of.emplace(caller->role + "/" + caller->user_id, callers.size());
    if (added) callers.push_back(std::move(*caller));
    pending.push_back({std::move(subscriber), std::move(ids), found->second});
  }
  if (pending.empty()) return;
  const auto scope = change_scope(change);
  const auto now = VisibilityCache::Clock::now();
  std::vector<bool> may_read(callers.size(), false);
  std::vector<std::size_t> undecided;
  for (std::size_t i = 0; i < callers.size(); ++i) {
    const auto known = scope
                           ? decided_.find(callers[i].user_id, caller_key(callers[i]), *scope, now)
                           : std::nullopt;
    if (known) {
      may_read[i] = *known;
    } else {
      undecided.push_back(i);
    }
  }
  if (!undecided.empty()) {
    std::vector<auth::Caller> asked;
    for (const std::size_t i : undecided) asked.push_back(callers[i]);
    // Read before the database is asked, so the answers are remembered under the epoch in which
    // the question was put.
    const auto epoch = decided_.epoch();
    // This comes before the first delivery, so a query that fails and is retried repeats no
    // delivery.
    const std::vector<bool> answers = readers(change, asked);
    for (std::size_t k = 0; k < undecided.size(); ++k) {
      const auth::Caller& caller = callers[undecided[k]];
      may_read[undecided[k]] = answers[k];
      if (scope)
        decided_.remember(caller.user_id, caller_key(caller), *scope, answers[k], now, epoch);
    }
  }
  const json data = change_data(change);
  for (const Pending& entry : pending) {
    if (may_read[entry.caller])
      entry.subscriber->deliver_change({{"ids", entry.ids}, {"data", data}});
  }
}

std::vector<bool> ChangeFeed::readers(const json& change,
                                      const std::vector<auth::Caller>& callers) {
  json listed = json::array();
  for (const auth::Caller& caller : callers)
    listed.push_back(
        {{"role", caller.role}, {"sub", caller.user_id}, {"claims", caller.claims.dump()}});
  // A caller the query does not return may not read; returned positions count from zero in the
  // order of callers.
  std::vector<bool> may_read(callers.size(), false);
  pool_.with_owner_transaction([&](PGconn* connection) {
    const db::Result result =
        db::exec(connection, "select realtime.change_readers($1::jsonb, $2::jsonb)",
                 {change.dump(), listed.dump()});
    for (int row = 0; row < result.rows(); ++row) {
      const auto position = std::stoul(result.text(row, 0));
      if (position < may_read.size()) may_read[position] = true;
    }
    return false;
  });
  return may_read;
}

}  // namespace norvane::server::realtime
