/*
 * Decides whether a webhook URL may be called and which numeric address to connect to.
 * check_webhook_target splits the URL, resolves its host and tests each resulting address against
 * the blocked ranges before it fills in a target. Every refusal leaves the target empty and puts
 * the reason in error. The range tests work on raw network-order bytes, while addresses travel
 * between the functions as numeric text.
 */
#include "app/webhook_target.hpp"

#include <arpa/inet.h>
#include <netdb.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace norvane::server {
namespace {

struct Prefix {
  const char* network;
  int bits;
};

// Ranges refused for IPv4 and IPv6.
constexpr std::array kV4Blocked = {
    Prefix{"0.0.0.0", 8},      Prefix{"10.0.0.0", 8},     Prefix{"100.64.0.0", 10}, Prefix{"127.0.0.0", 8},
    Prefix{"169.254.0.0", 16}, Prefix{"172.16.0.0", 12},  Prefix{"192.0.0.0", 24},  Prefix{"192.0.2.0", 24},
    Prefix{"192.88.99.0", 24}, Prefix{"192.168.0.0", 16}, Prefix{"198.18.0.0", 15}, Prefix{"198.51.100.0", 24},
    Prefix{"203.0.113.0", 24}, Prefix{"224.0.0.0", 4},    Prefix{"240.0.0.0", 4},
};
constexpr std::array kV6Blocked = {
    Prefix{"::", 128},      Prefix{"::1", 128},      Prefix{"::ffff:0:0", 96}, Prefix{"64:ff9b::", 96},
    Prefix{"64:ff9b:1::", 48}, Prefix{"100::", 64},  Prefix{"2001::", 23},     Prefix{"2001:db8::", 32},
    Prefix{"2002::", 16},   Prefix{"fc00::", 7},     Prefix{"fe80::", 10},     Prefix{"ff00::", 8},
};

bool in_prefix(const unsigned char* address, const unsigned char* network, int bits) {
  const int bytes = bits / 8, rest = bits % 8;
  if (std::memcmp(address, network, static_cast<std::size_t>(bytes)) != 0) return false;
  // Also keeps a /128 prefix from reading a seventeenth byte.
  if (rest == 0) return true;
  const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
  return (address[bytes] & mask) == (network[bytes] & mask);
}

// The family must fit the list: a prefix that does not parse in that family is skipped, not
// treated as a match.
template <std::size_t N>
bool blocked(int family, const unsigned char* address, const std::array<Prefix, N>& prefixes) {
  unsigned char network[16];
  for (const auto& prefix : prefixes) {
    if (inet_pton(family, prefix.network, network) == 1 && in_prefix(address, network, prefix.bits)) return true;
  }
  return false;
}

bool is_loopback(const std::string& numeric) {
  unsigned char raw[16];
  if (inet_pton(AF_INET, numeric.c_str(), raw) == 1) return raw[0] == 127;
  return numeric == "::1";
}

struct Parts {
  std::string scheme, host;
  int port = 0;
};

// On failure the comma expression sets error and then returns nullopt. A port of 0 in the result
// means the URL named none, since a written 0 is refused.
std::optional<Parts> split_url(const std::string& url, std::string& error) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return error = "not an absolute URL", std::nullopt;
  Parts parts;
  parts.scheme = url.substr(0, colon);
  const auto start = colon + 3;
  const auto end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return error = "user info is not allowed", std::nullopt;
  if (authority.empty()) return error = "no host", std::nullopt;
  std::string port_text;
  // Brackets separate the colons of an IPv6 address from the port colon: "[::1]:8443" gives host
  // "::1" and port 8443.
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return error = "bad host", std::nullopt;
    parts.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return error = "bad host", std::nullopt;
      port_text = authority.substr(close + 2);
    }
  } else {
    const auto port_colon = authority.rfind(':');
    parts.host = authority.substr(0, port_colon);
    if (port_colon != std::string::npos) port_text = authority.substr(port_colon + 1);
  }
  if (parts.host.empty()) return error = "no host", std::nullopt;
  if (!port_text.empty()) {
    // Five digits at most keep std::stoi from overflowing; "70000" gets past this and fails the
    // range check.
    if (port_text.size() > 5 || port_text.find_first_not_of("0123456789") != std::string::npos)
      return error = "bad port", std::nullopt;
    parts.port = std::stoi(port_text);
    if (parts.port < 1 || parts.port > 65535) return error = "bad port", std::nullopt;
  }
  // Covers the path and query too, so no space or line break reaches the request. The cast keeps
  // bytes from 0x80 up from comparing as negative.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return error = "bad characters", std::nullopt;
  return parts;
}

}  // namespace

// Text that parses as neither family, such as a host name, counts as non-public.
bool is_non_public_address(const std::string& numeric) {
  unsigned char raw[16];
  if (inet_pton(AF_INET, numeric.c_str(), raw) == 1) return blocked(AF_INET, raw, kV4Blocked);
  if (inet_pton(AF_INET6, numeric.c_str(), raw) == 1) return blocked(AF_INET6, raw, kV6Blocked);
  return true;
}

TargetCheck check_webhook_target(const std::string& url, bool allow_loopback) {
  TargetCheck check;
  if (url.size() > 2048) return check.error = "the address is too long", check;
  auto parts = split_url(url, check.error);
  if (!parts) return check;
  const bool https = parts->scheme == "https";
  if (!https && !(allow_loopback && parts->scheme == "http")) return check.error = "the address must use https", check;
  if (parts->port == 0) parts->port = https ? 443 : 80;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type avoids getting the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(parts->host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return check.error = "the host does not resolve", check;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  std::vector<std::string> addresses;
  for (auto* entry = found; entry; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = entry->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr);
    if (inet_ntop(entry->ai_family, raw, text, sizeof text)) addresses.emplace_back(text);
  }
  if (addresses.empty()) return check.error = "the host does not resolve", check;
  // One bad address refuses the whole host, even if the others are public.
  for (const auto& address : addresses) {
    const bool loopback_ok = allow_loopback && is_loopback(address);
    if (!loopback_ok && is_non_public_address(address)) return check.error = "the host is not a public address", check;
    if (!https && !loopback_ok) return check.error = "the address must use https", check;
  }
  check.target = WebhookTarget{url, parts->host, parts->port, addresses.front()};
  return check;
}

}  // namespace norvane::server
