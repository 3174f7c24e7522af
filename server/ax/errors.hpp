#pragma once
// A refusal of an AI endpoint: its status and the Korean sentence the caller shows as it stands.
#include <stdexcept>
#include <string>

namespace norvane::server::ax {

struct AxError : std::runtime_error {
  AxError(int status_, const std::string& sentence, int retry_after_ = 0)
      : std::runtime_error(sentence), status(status_), retry_after(retry_after_) {}
  int status;
  int retry_after;  // seconds for Retry-After; 0: none
};

}  // namespace norvane::server::ax
