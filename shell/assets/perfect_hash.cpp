/*
 * Builds the tables that perfect_hash_lookup reads. Keys are first spread over buckets with seed
 * 0; then each bucket tries seeds until all its keys land in free, distinct slots.
 */
#include "assets/perfect_hash.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace norvane::shell {

PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  // Equal keys would share a slot under every seed, so the search could not succeed.
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) {
    throw std::invalid_argument("perfect hash keys must be distinct");
  }
  PerfectHash table;
  // For 8 keys this gives 5 buckets and 8 + 2 + 1 = 11 slots; the spare slots make free places
  // easier to find.
  const size_t bucket_count = std::max<size_t>(1, keys.size() / 2 + 1);
  const size_t slot_count = std::max<size_t>(1, keys.size() + keys.size() / 4 + 1);
  table.bucket_seeds.assign(bucket_count, 0);
  table.slots.assign(slot_count, -1);

  std::vector<std::vector<int32_t>> buckets(bucket_count);
  for (size_t i = 0; i < keys.size(); ++i) {
    buckets[key_hash(keys[i], 0) % bucket_count].push_back(static_cast<int32_t>(i));
  }
  std::vector<size_t> order(bucket_count);
  for (size_t i = 0; i < bucket_count; ++i) order[i] = i;
  // The fullest buckets are hardest to place, so they go first while most slots are free. Empty
  // ones end up last, which lets the loop stop at the first.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  for (size_t bucket : order) {
    if (buckets[bucket].empty()) break;
    for (uint32_t seed = 0;; ++seed) {
      if (seed == UINT32_MAX) throw std::runtime_error("no perfect hash seed found");
      std::vector<size_t> taken;
      bool fits = true;
      for (int32_t key : buckets[bucket]) {
        // Must match the formula in perfect_hash_lookup; the added 1 keeps slot hashing apart from
        // the bucket hash, which uses seed 0.
        const size_t slot = key_hash(keys[key], uint64_t{seed} + 1) % slot_count;
        if (table.slots[slot] != -1 || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
          fits = false;
          break;
        }
        taken.push_back(slot);
      }
      if (!fits) continue;
      // Slots are claimed only once the whole bucket fits, so a rejected seed leaves nothing to
      // undo.
      for (size_t i = 0; i < taken.size(); ++i) table.slots[taken[i]] = buckets[bucket][i];
      table.bucket_seeds[bucket] = seed;
      break;
    }
  }
  return table;
}

}  // namespace norvane::shell
