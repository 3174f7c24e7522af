#include "realtime/access.hpp"

#include <iostream>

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

bool sender_matches(const nlohmann::json& payload, const auth::Caller& caller) {
  if (caller.service() || !payload.is_object()) return true;
  for (const char* key : {"userId", "user_id", "senderId", "sender_id"}) {
    const auto found = payload.find(key);
    if (found != payload.end() && found->is_string() && *found != caller.user_id) return false;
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
