#pragma once
// Where a webhook may be sent: https (or, when a test setting allows, http to this machine), no
// user info in the address, and every address the host resolves to public. The checked
// address is the one the request is pinned to, so a later DNS answer cannot redirect it.
#include <optional>
#include <string>

namespace norvane::server {

struct WebhookTarget {
  std::string url;
  std::string host;
  int port = 0;
  std::string address;  // numeric, the first checked one
};

struct TargetCheck {
  std::optional<WebhookTarget> target;
  std::string error;  // why the address is refused
};

// allow_loopback admits http and loopback addresses (tests only); everything else stays refused.
TargetCheck check_webhook_target(const std::string& url, bool allow_loopback);

// True for an address no webhook may reach: loopback, private, link-local (cloud metadata),
// shared (CGNAT), multicast, reserved, IPv4-mapped or -translated IPv6, unique-local.
bool is_non_public_address(const std::string& numeric);

}  // namespace norvane::server
