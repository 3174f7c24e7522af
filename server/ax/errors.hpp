#pragma once
// A refusal of an AI endpoint: its status and the Korean sentence the caller shows as it stands.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace norvane::server::ax {

struct AxError : std::runtime_error {
  AxError(int status_, const std::string& sentence, int retry_after_ = 0, nlohmann::json details_ = nlohmann::json::object())
      : std::runtime_error(sentence), status(status_), retry_after(retry_after_), details(std::move(details_)) {}
  int status;
  int retry_after;  // seconds for Retry-After; 0: none
  nlohmann::json details;  // more fields beside "error" (JSON refusals) or in Norvane-Refusal-Details (text ones)
};

}  // namespace norvane::server::ax
