/*
 * Keeps each key's reserved bytes under one mutex, adding on reserve and subtracting on release.
 */
#include "storage/uploads_in_flight.hpp"

namespace norvane::server::storage {

bool UploadsInFlight::reserve(const std::string& key, std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  std::uint64_t& held = reserved_[key];
  // held never exceeds limit_, so this subtraction cannot wrap, whereas held + bytes could.
  if (bytes > limit_ - held) {
    // Removes the entry operator[] just made.
    if (held == 0) reserved_.erase(key);
    return false;
  }
  held += bytes;
  return true;
}

void UploadsInFlight::release(const std::string& key, std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  const auto found = reserved_.find(key);
  if (found == reserved_.end()) return;
  found->second -= std::min(found->second, bytes);
  if (found->second == 0) reserved_.erase(found);
}

}  // namespace norvane::server::storage
