#pragma once
// Guest-link procedures answer callers without an account; an address that calls them too
// often, or fails too often (guessed tokens), waits. Counted outside the request's
// transaction, so a refused call still counts.
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "auth/rate_limiter.hpp"

namespace norvane::server::rest {

// "redeem_external_token" and "external_…": the procedures a guest link reaches.
bool is_guest_procedure(std::string_view rest_path);

class GuestLimits {
 public:
  explicit GuestLimits(const GuestLinkLimits& limits);
  // Seconds to wait before this address may call again, or nullopt; counts the call.
  std::optional<long long> admit(const std::string& address);
  void record_failure(const std::string& address);

 private:
  auth::RateLimiter calls_, failures_;
};

// The process's one set of guest counters, shared by the procedures and the guest upload
// function; made from the settings on first use (when the routes are registered).
GuestLimits& shared_guest_limits(const GuestLinkLimits& limits);

}  // namespace norvane::server::rest
