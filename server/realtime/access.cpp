/*
 * Decides who may join and send on a realtime channel, and runs such checks on worker threads.
 * channel_access first asks whether the session is alive, then settles a public channel from the
 * caller alone and a private one by asking the database; sender_matches judges a message's content
 * separately. The threads of AccessWorkers share one job queue, guarded by mutex_, until the
 * destructor stops them.
 */
#include "realtime/access.hpp"

#include <cctype>
#include <iostream>
#include <vector>

#include "auth/live_sessions.hpp"

namespace norvane::server::realtime {

AccessWorkers::AccessWorkers(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

// Drops the queued jobs but waits for running ones. The flag is set under the mutex, so a worker
// about to wait cannot miss the wake-up.
AccessWorkers::~AccessWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  queued_.notify_all();
  for (auto& thread : threads_) {
    // The last owner may let go of the workers from inside a job.
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();
    else
      thread.join();
  }
}

void AccessWorkers::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  queued_.notify_one();
}

void AccessWorkers::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs without the lock, so the other workers can take theirs meanwhile; a failed
    // check is logged and the thread goes on.
    try {
      job();
    } catch (const std::exception& error) {
      std::clog << "realtime: an access check failed: " << error.what() << '\n';
    }
  }
}

ChannelAccess channel_access(db::Pool& pool, const auth::Caller& caller, const std::string& topic,
                             bool is_private) {
  try {
    // A token of a session that was signed out everywhere joins nothing.
    if (!auth::live_sessions(pool).alive(caller)) return {};
  } catch (const db::Error& error) {
    // A session that cannot be checked counts as ended: both rights stay false.
    std::clog << "realtime: session check failed: " << error.what() << '\n';
    return {};
  }
  if (!is_private) {
    const bool open = caller.authenticated() || caller.service();
    return {open, open};
  }
  ChannelAccess access;
  try {
    pool.with_caller_transaction(caller, [&](PGconn* connection) {
      const db::Result result = db::exec(connection,
                                         "select coalesce(public.realtime_can_join($1), false), "
                                         "coalesce(public.realtime_can_send($1), false)",
                                         {topic});
      access.join = result.text(0, 0) == "t";
      // Sending needs joining too: a no to join and a yes to send give neither right.
      access.send = access.join && result.text(0, 1) == "t";
      return false;
    });
  } catch (const db::Error& error) {
    std::clog << "realtime: access check for a private channel failed: " << error.what() << '\n';
    // Returns a fresh value, as access may already be set when the transaction fails.
    return {};
  }
  return access;
}

namespace {

// Every spelling of a sender field: case and underscores aside, "userId", "senderId" and "from".
bool is_sender_key(const std::string& key, const nlohmann::json& value) {
  std::string folded;
  for (const char c : key)
    if (c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A "from" that is no text (a markup's start point) names no one.
  return folded == "userid" || folded == "senderid" || (folded == "from" && value.is_string());
}

}  // namespace

// Checks each key before its value is unpacked. For alice, a senderId of bob inside "who" inside
// "note" is reached on the third round and gives false; a payload without sender keys passes.
bool sender_matches(const nlohmann::json& payload, const auth::Caller& caller) {
  if (caller.service()) return true;
  // Walked without recursion: the depth of a payload is the sender's choice.
  std::vector<const nlohmann::json*> pending{&payload};
  while (!pending.empty()) {
    const nlohmann::json* value = pending.back();
    pending.pop_back();
    if (value->is_array()) {
      for (const auto& item : *value) pending.push_back(&item);
    } else if (value->is_object()) {
      for (const auto& [key, member] : value->items()) {
        // The caller's id must not be empty, or an anonymous caller would pass with an empty
        // userId.
        if (is_sender_key(key, member) && !(member.is_string() && !caller.user_id.empty() &&
                                    member.get_ref<const std::string&>() == caller.user_id))
          return false;
        pending.push_back(&member);
      }
    }
  }
  return true;
}

std::string refused_read_reason(const std::string& topic) {
  return "Unauthorized: You do not have permissions to read from this Channel topic: " + topic;
}

std::string refused_write_reason(const std::string& topic) {
  return "Unauthorized: You do not have permissions to write to this Channel topic: " + topic;
}

std::string realtime_topic(const std::string& topic) { return "realtime:" + topic; }

// Takes off one prefix: realtime:collab:sheet:1 gives collab:sheet:1, and a name without the
// prefix comes back unchanged.
std::string client_topic(const std::string& name) {
  constexpr std::string_view kPrefix = "realtime:";
  return name.compare(0, kPrefix.size(), kPrefix) == 0 ? name.substr(kPrefix.size()) : name;
}

}  // namespace norvane::server::realtime
