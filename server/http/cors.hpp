#pragma once
#include <string>
#include <vector>

#include "http/message.hpp"

namespace norvane::server::http {

// Cross-origin rules of one listener: the desktop origin and the configured web origins.
class Cors {
 public:
  explicit Cors(std::vector<std::string> allowed_origins) : allowed_(std::move(allowed_origins)) {}
  bool allows(const std::string& origin) const;
  bool is_preflight(const Request& request) const;
  Response preflight(const Request& request) const;
  void decorate(const Request& request, Response& response) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace norvane::server::http
