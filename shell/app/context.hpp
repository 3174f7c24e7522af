#pragma once
// The generated application context the host runs with: built once on the start-up thread,
// immutable afterwards.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/embedded_files.hpp"
#include "config/compiled_sources.hpp"
#include "config/config_record.hpp"
#include "config/permissions.hpp"

namespace norvane::shell {

struct ApplicationContext {
  ConfigRecord config;
  ManifestMap manifests;
  AccessControlList acl;
  std::vector<uint8_t> window_icon;  // 32 x 32 RGBA
  const EmbeddedTable* assets = nullptr;
};

// From compiled-in data only; throws when the data does not form a valid context.
ApplicationContext buildContext(const EmbeddedTable& assets, const ContextSources& sources,
                                const BuildSettings& settings, bool development_build);

}  // namespace norvane::shell
