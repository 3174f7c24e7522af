/*
 * Parses the compiled-in JSON texts into one context and checks that the entry document is
 * present; a failure leaves as an exception, so the caller gets a whole context or none.
 */
#include "app/context.hpp"

#include <stdexcept>

#include "config/window_icon.hpp"

namespace norvane::shell {

ApplicationContext buildContext(const EmbeddedTable& assets, const ContextSources& sources,
                                const BuildSettings& settings, bool development_build) {
  ApplicationContext context;
  context.config =
      parse_config_record(nlohmann::json::parse(sources.config), settings, development_build);
  context.manifests = parse_manifests(nlohmann::json::parse(sources.manifests));
  // Grants are resolved against the manifests, so those must be parsed first.
  context.acl = resolve_capability(nlohmann::json::parse(sources.capability), context.manifests);
  if (assets.find("/index.html") == nullptr)
    throw std::runtime_error("the embedded files hold no /index.html");
  // Borrowed, not copied: the table must outlive the context.
  context.assets = &assets;
  context.window_icon = window_icon_rgba();
  return context;
}

}  // namespace norvane::shell
