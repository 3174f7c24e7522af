#pragma once
// An optional outside language model for the questions the plan cannot answer by itself.
// Off unless NORVANE_AX_MODEL_URL is set; only the page's texts, scale and rooms are sent.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/settings.hpp"

namespace norvane::server::ax {

struct OutsideModel {
  std::string url;
  std::string key;  // never logged or returned
};

// https, or http to this machine only.
bool allowed_model_url(const std::string& url);

// From NORVANE_AX_MODEL_URL and NORVANE_AX_MODEL_KEY; nullopt when unset or not allowed.
std::optional<OutsideModel> outside_model_from(const Environment& env);

struct ModelAnswer {
  std::string answer;
  double confidence;
};

// {"answer": text, "confidence": 0..1} from the model; nullopt on any failure, time-out or
// answer of another shape, so the caller gives its own answer instead.
std::optional<ModelAnswer> ask_outside_model(const OutsideModel& model, const nlohmann::json& context);

}  // namespace norvane::server::ax
