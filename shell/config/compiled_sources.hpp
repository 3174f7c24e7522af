#pragma once
// The configuration record, permission manifests and capability as compiled-in JSON text,
// and the settings of the build they refer to.

#include <string_view>

#include "config/config_record.hpp"

namespace norvane::shell {

struct ContextSources {
  std::string_view config;
  std::string_view manifests;
  std::string_view capability;
};

ContextSources compiled_context_sources();
BuildSettings compiled_build_settings();

// Development builds load the development server under the development policy.
bool is_development_build();

}  // namespace norvane::shell
