/*
 * Tells guest-link procedures apart by name and keeps two limiters per address, one for calls and
 * one for failures, in a single object shared across the process.
 */
#include "rest/guest_limits.hpp"

#include <algorithm>
#include <chrono>

#include "rest/request.hpp"

namespace norvane::server::rest {

bool is_guest_procedure(std::string_view path) {
  // Decided on the name the call reaches, however the path spells it.
  const PathTarget target = path_target(path);
  constexpr std::string_view redeem = "redeem_external_token", prefix = "external_";
  // The bare prefix is not enough: "external_" is refused, "external_x" passes.
  return target.procedure &&
         (target.name == redeem || (target.name.starts_with(prefix) && target.name.size() > prefix.size()));
}

GuestLimits::GuestLimits(const GuestLinkLimits& limits)
    : calls_({limits.calls_per_minute, std::chrono::minutes(1)}),
      failures_({limits.failures_per_10_minutes, std::chrono::minutes(10)}) {}

std::optional<long long> GuestLimits::admit(const std::string& address) {
  // Failures are asked first, so an address held back for them returns before its call reaches the
  // per-minute limiter.
  if (auto wait = failures_.wait_for(address)) return wait;
  return calls_.take(address);
}

void GuestLimits::record_failure(const std::string& address) { failures_.record(address); }

GuestLimits& shared_guest_limits(const GuestLinkLimits& limits) {
  // Built by the first call; limits passed later are ignored.
  static GuestLimits guests(limits);
  return guests;
}

}  // namespace norvane::server::rest
