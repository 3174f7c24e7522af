#pragma once
// What a caller may send on a channel, event by event. A private channel's rule may tell
// events apart ("presence" for presence); the server asks once at join and at every token
// refresh (and when the caller's project membership changes), never per message. Events the
// rule does not name take its general answer.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "auth/caller.hpp"
#include "db/pool.hpp"
#include "realtime/access.hpp"

namespace norvane::server::realtime {

struct SendRules {
  bool any = false;
  std::map<std::string, bool> events;
  // Presence fields the server says for the caller ("role", "name"); empty where the channel
  // has no such identity.
  nlohmann::json presence_identity = nlohmann::json::object();

  bool allows(const std::string& event) const {
    const auto found = events.find(event);
    return found != events.end() ? found->second : any;
  }
};

inline constexpr const char* kPresenceEvent = "presence";

// Parses {"event": true|false, ...}; anything else names no event.
SendRules send_rules_from(const ChannelAccess& access, const std::string& events_json);

SendRules send_rules(db::Pool& pool, const auth::Caller& caller, const std::string& topic,
                     const ChannelAccess& access, bool is_private);

}  // namespace norvane::server::realtime
