/*
 * Works out which events a caller may send on a channel. For a private channel the caller may
 * join, send_rules asks two database functions, inside a transaction run as that caller, for the
 * per-event answers and the presence identity. send_rules_from merges the event answers with the
 * channel's general send right, and is enough alone for other channels.
 */
#include "realtime/send_rules.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

namespace norvane::server::realtime {

SendRules send_rules_from(const ChannelAccess& access, const std::string& events_json) {
  SendRules rules;
  rules.any = access.send;
  const nlohmann::json events = nlohmann::json::parse(events_json, nullptr, false);
  if (!access.join || !events.is_object()) return rules;
  for (const auto& [event, allowed] : events.items()) {
    // A value that is not a boolean is stored as a refusal. With access.send true, {"edit": "yes"}
    // refuses "edit", while an event left out is allowed.
    rules.events[event] = allowed.is_boolean() && allowed.get<bool>();
  }
  return rules;
}

SendRules send_rules(db::Pool& pool, const auth::Caller& caller, const std::string& topic,
                     const ChannelAccess& access, bool is_private) {
  if (!is_private || !access.join) return send_rules_from(access, "{}");
  std::string events = "{}", identity = "{}";
  try {
    pool.with_caller_transaction(caller, [&](PGconn* connection) {
      const db::Result result =
          db::exec(connection,
                   "select coalesce(public.realtime_send_events($1), '{}')::text, "
                   "coalesce(public.realtime_presence_identity($1), '{}')::text",
                   {topic});
      events = result.text(0, 0);
      identity = result.text(0, 1);
      return false;
    });
  } catch (const db::Error& error) {
    // Refuse every event rather than fall back to the general answer.
    std::clog << "realtime: send rules of a private channel failed: " << error.what() << '\n';
    return {};
  }
  SendRules rules = send_rules_from(access, events);
  nlohmann::json fields = nlohmann::json::parse(identity, nullptr, false);
  // Anything but an object leaves the identity empty.
  if (fields.is_object()) rules.presence_identity = std::move(fields);
  return rules;
}

}  // namespace norvane::server::realtime
