#pragma once
// Presence of one channel: who is there under which key, with the metadata each tracker
// published. Every change yields the diff the client merges ("presence_diff" {joins, leaves});
// a joining client gets the whole state ("presence_state").
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace norvane::server::realtime {

struct PresenceDiff {
  nlohmann::json joins = nlohmann::json::object();
  nlohmann::json leaves = nlohmann::json::object();

  bool empty() const { return joins.empty() && leaves.empty(); }
  nlohmann::json to_json() const { return {{"joins", joins}, {"leaves", leaves}}; }
};

class PresenceState {
 public:
  // One tracker (a channel member, on any node) holds at most one entry; tracking again
  // replaces its entry, which the diff shows as the old meta leaving and the new one joining.
  PresenceDiff track(const std::string& tracker, const std::string& key, const nlohmann::json& meta,
                     const std::string& phx_ref);
  PresenceDiff untrack(const std::string& tracker);
  // Drops every tracker whose id starts with the prefix (all members of a vanished node).
  PresenceDiff untrack_prefix(const std::string& prefix);

  // Whether the tracker's current entry is the one published under phx_ref.
  bool holds(const std::string& tracker, const std::string& phx_ref) const;
  nlohmann::json state_json() const;
  bool empty() const { return entries_.empty(); }

  struct Entry {
    std::string tracker;
    std::string key;
    std::string phx_ref;
    nlohmann::json meta;
  };
  std::vector<Entry> entries_of_prefix(const std::string& prefix) const;

 private:
  std::map<std::string, Entry> entries_;  // by tracker, in tracker order
};

}  // namespace norvane::server::realtime
