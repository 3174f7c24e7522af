#pragma once

#include <string_view>

namespace norvane::shell {

// MAJOR.MINOR.PATCH with optional -prerelease and +build parts, as semantic versioning
// writes them: numbers without leading zeros, identifiers of [0-9A-Za-z-], none empty.
bool is_semantic_version(std::string_view text);

}  // namespace norvane::shell
