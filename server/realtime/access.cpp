#include "realtime/access.hpp"

#include <iostream>
#include <vector>

namespace norvane::server::realtime {

ChannelAccess channel_access(db::Pool& pool, const auth::Caller& caller, const std::string& topic,
                             bool is_private) {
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
      access.send = access.join && result.text(0, 1) == "t";
      return false;
    });
  } catch (const db::Error& error) {
    std::clog << "realtime: access check for a private channel failed: " << error.what() << '\n';
    return {};
  }
  return access;
}

namespace {

bool is_sender_key(const std::string& key) {
  return key == "userId" || key == "user_id" || key == "senderId" || key == "sender_id";
}

}  // namespace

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
        if (is_sender_key(key) && !(member.is_string() && !caller.user_id.empty() &&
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

std::string client_topic(const std::string& name) {
  constexpr std::string_view kPrefix = "realtime:";
  return name.compare(0, kPrefix.size(), kPrefix) == 0 ? name.substr(kPrefix.size()) : name;
}

}  // namespace norvane::server::realtime
