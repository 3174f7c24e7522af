#pragma once
// Hash-and-displace perfect hashing: the build tool finds one seed per bucket so that every
// key lands in its own slot; a lookup is then two hashes and one comparison.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::shell {

constexpr uint64_t key_hash(std::string_view key, uint64_t seed) {
  uint64_t h = 14695981039346656037ull ^ (seed * 0x9e3779b97f4a7c15ull);
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

struct PerfectHash {
  std::vector<uint32_t> bucket_seeds;  // one per bucket
  std::vector<int32_t> slots;          // key index per slot, -1 when empty
};

// Throws when the keys are not distinct.
PerfectHash build_perfect_hash(const std::vector<std::string>& keys);

// Index of the key's slot candidate; the caller compares the key found there.
inline int32_t perfect_hash_lookup(std::string_view key, const uint32_t* bucket_seeds,
                                   size_t bucket_count, const int32_t* slots, size_t slot_count) {
  if (bucket_count == 0 || slot_count == 0) return -1;
  const uint32_t seed = bucket_seeds[key_hash(key, 0) % bucket_count];
  return slots[key_hash(key, uint64_t{seed} + 1) % slot_count];
}

}  // namespace norvane::shell
