/*
 * Builds a ConfigRecord from the configuration JSON and renders a policy back into one line of
 * text. parse_config_record reads the fields in turn and passes policy sources, updater endpoints
 * and the updater key through substitute, which fills in the build settings. A missing key or a
 * wrong type makes nlohmann::json throw, and the checks made here throw std::runtime_error, so a
 * caller gets a complete record or an exception.
 */
#include "config/config_record.hpp"

#include <stdexcept>

#include "app/replace_all.hpp"
#include "config/semantic_version.hpp"

namespace norvane::shell {
namespace {

// The names are replaced in array order, each in the result of the one before, so a setting whose
// value held a later placeholder would have that one expanded too.
std::string substitute(std::string text, const BuildSettings& settings) {
  const std::pair<std::string, std::string> names[] = {
      {"{backendUrl}", settings.backend_url},
      {"{backendRealtimeUrl}", realtime_url_of(settings.backend_url)},
      {"{webOrigin}", settings.web_origin},
      {"{updatePublicKey}", settings.update_public_key},
  };
  for (const auto& [name, value] : names) text = replace_all(std::move(text), name, value);
  return text;
}

Policy parse_policy(const nlohmann::json& source, const BuildSettings& settings) {
  Policy policy;
  for (const auto& directive : source) {
    std::vector<std::string> parts;
    for (const auto& part : directive) {
      auto value = substitute(part.get<std::string>(), settings);
      // A setting left empty contributes no source rather than a blank one.
      if (!value.empty()) parts.push_back(std::move(value));
    }
    // A directive must keep at least one part, which is what lets render_policy call front() on
    // each. With no web origin set, ["img-src", "{webOrigin}"] shrinks to its name and still
    // passes.
    if (parts.empty()) throw std::runtime_error("empty policy directive");
    policy.push_back(std::move(parts));
  }
  return policy;
}

}  // namespace

std::string realtime_url_of(const std::string& backend_url) {
  // Searching backwards from position 0 tests the prefix alone. Any other scheme gives an empty
  // string, which parse_policy then drops from the directive.
  if (backend_url.rfind("https://", 0) == 0) return "wss://" + backend_url.substr(8);
  if (backend_url.rfind("http://", 0) == 0) return "ws://" + backend_url.substr(7);
  return "";
}

ConfigRecord parse_config_record(const nlohmann::json& source, const BuildSettings& settings,
                                 bool development_build) {
  ConfigRecord record;
  record.product_name = source.at("productName").get<std::string>();
  record.version = source.at("version").get<std::string>();
  if (!is_semantic_version(record.version))
    throw std::runtime_error("the configured version is not a semantic version: " + record.version);
  record.identifier = source.at("identifier").get<std::string>();
  const auto& package = source.at("package");
  record.package = {package.at("name").get<std::string>(), package.at("version").get<std::string>(),
                    package.at("description").get<std::string>(),
                    package.at("internalName").get<std::string>(),
                    package.at("authors").get<std::string>()};
  for (const auto& w : source.at("windows")) {
    record.windows.push_back({w.at("label").get<std::string>(), w.at("url").get<std::string>(),
                              w.at("title").get<std::string>(), w.at("width").get<int>(),
                              w.at("height").get<int>(), w.at("minWidth").get<int>(),
                              w.at("minHeight").get<int>()});
  }
  if (record.windows.size() != 1 || record.windows.front().label != "main") {
    throw std::runtime_error("the configuration must hold exactly the window \"main\"");
  }
  record.policy = parse_policy(source.at("security").at("csp"), settings);
  // The development keys are read in development builds alone, so a release configuration may lack
  // them.
  if (development_build) {
    record.development_policy = parse_policy(source.at("security").at("devCsp"), settings);
    record.dev_url = source.at("build").at("devUrl").get<std::string>();
  }
  const auto& updater = source.at("plugins").at("updater");
  for (const auto& endpoint : updater.at("endpoints")) {
    record.updater.endpoints.push_back(substitute(endpoint.get<std::string>(), settings));
  }
  record.updater.pubkey = substitute(updater.at("pubkey").get<std::string>(), settings);
  record.updater.install_mode = updater.at("windows").at("installMode").get<std::string>();
  return record;
}

std::string render_policy(const Policy& policy,
                          const std::vector<std::string>& extra_script_sources) {
  std::string text;
  for (const auto& directive : policy) {
    if (!text.empty()) text += "; ";
    for (size_t i = 0; i < directive.size(); ++i) {
      if (i) text += ' ';
      text += directive[i];
    }
    // The extra sources follow the directive's own: "script-src 'self'" with the extra "'nonce-x'"
    // becomes "script-src 'self' 'nonce-x'". A policy without script-src takes none of them.
    if (directive.front() == "script-src") {
      for (const auto& source : extra_script_sources) text += " " + source;
    }
  }
  return text;
}

}  // namespace norvane::shell
