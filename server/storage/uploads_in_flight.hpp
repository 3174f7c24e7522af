#pragma once
// Bytes of uploads being received, per sender: one sender cannot fill the disk with many
// uploads at once. Each upload reserves its declared length for as long as it is received.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace norvane::server::storage {

// How many largest objects one sender may have in flight at once, in bytes.
constexpr std::uint64_t kUploadsInFlightPerCaller = 2;

class UploadsInFlight {
 public:
  explicit UploadsInFlight(std::uint64_t limit) : limit_(limit) {}
  std::uint64_t limit() const { return limit_; }
  // False, reserving nothing, when key's uploads would then exceed the limit.
  bool reserve(const std::string& key, std::uint64_t bytes);
  void release(const std::string& key, std::uint64_t bytes);

 private:
  std::uint64_t limit_;
  std::mutex mutex_;
  std::map<std::string, std::uint64_t> reserved_;
};

// One upload's place, given back when it ends; false when there was none.
class UploadReservation {
 public:
  UploadReservation(UploadsInFlight& ledger, std::string key, std::uint64_t bytes)
      : ledger_(ledger), key_(std::move(key)), bytes_(bytes), held_(ledger.reserve(key_, bytes)) {}
  ~UploadReservation() {
    if (held_) ledger_.release(key_, bytes_);
  }
  UploadReservation(const UploadReservation&) = delete;
  UploadReservation& operator=(const UploadReservation&) = delete;
  explicit operator bool() const { return held_; }

 private:
  UploadsInFlight& ledger_;
  std::string key_;
  std::uint64_t bytes_;
  bool held_;
};

}  // namespace norvane::server::storage
