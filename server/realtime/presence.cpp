/*
 * Keeps one entry per tracker and turns each change into the joins and leaves that clients apply.
 * Several trackers may share a key, so the JSON groups their metas in a list under that key.
 * Entries are stored as given, and the outgoing meta is built afresh each time. There is no
 * locking here, so callers must serialise access.
 */
#include "realtime/presence.hpp"

namespace norvane::server::realtime {
namespace {

using nlohmann::json;

// A meta that is not an object counts as {}, and a phx_ref supplied in it is overwritten by the
// entry's own.
json meta_with_ref(const PresenceState::Entry& entry) {
  json meta = entry.meta.is_object() ? entry.meta : json::object();
  meta["phx_ref"] = entry.phx_ref;
  return meta;
}

void add_meta(json& side, const std::string& key, json meta) {
  json& metas = side[key]["metas"];
  // A key seen for the first time yields null here, which becomes an array before the push.
  if (!metas.is_array()) metas = json::array();
  metas.push_back(std::move(meta));
}

}  // namespace

PresenceDiff PresenceState::track(const std::string& tracker, const std::string& key,
                                  const json& meta, const std::string& phx_ref) {
  PresenceDiff diff;
  Entry entry{tracker, key, phx_ref, meta};
  json joined = meta_with_ref(entry);
  if (const auto old = entries_.find(tracker); old != entries_.end()) {
    add_meta(diff.leaves, old->second.key, meta_with_ref(old->second));
    // Set only in the diff, never in the stored entry, so state_json does not show it. After a key
    // change the old ref belongs to another key and is not named.
    if (old->second.key == key) joined["phx_ref_prev"] = old->second.phx_ref;
  }
  add_meta(diff.joins, key, std::move(joined));
  entries_[tracker] = std::move(entry);
  return diff;
}

PresenceDiff PresenceState::untrack(const std::string& tracker) {
  PresenceDiff diff;
  if (const auto old = entries_.find(tracker); old != entries_.end()) {
    add_meta(diff.leaves, old->second.key, meta_with_ref(old->second));
    entries_.erase(old);
  }
  return diff;
}

PresenceDiff PresenceState::untrack_prefix(const std::string& prefix) {
  PresenceDiff diff;
  // The map is sorted, so ids sharing a prefix lie side by side: the walk starts at the first
  // candidate and stops at the first mismatch.
  for (auto it = entries_.lower_bound(prefix);
       it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    add_meta(diff.leaves, it->second.key, meta_with_ref(it->second));
    it = entries_.erase(it);
  }
  return diff;
}

bool PresenceState::holds(const std::string& tracker, const std::string& phx_ref) const {
  const auto found = entries_.find(tracker);
  return found != entries_.end() && found->second.phx_ref == phx_ref;
}

json PresenceState::state_json() const {
  json state = json::object();
  for (const auto& [tracker, entry] : entries_) add_meta(state, entry.key, meta_with_ref(entry));
  return state;
}

std::vector<PresenceState::Entry> PresenceState::entries_of_prefix(
    const std::string& prefix) const {
  std::vector<Entry> found;
  for (auto it = entries_.lower_bound(prefix);
       it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    found.push_back(it->second);
  }
  return found;
}

}  // namespace norvane::server::realtime
