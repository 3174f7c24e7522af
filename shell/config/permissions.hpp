#pragma once
// Permission manifests of the command modules and the resolution of the application's one
// capability into the table of allowed commands and the global file-system scope.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace norvane::shell {

struct Permission {
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  std::vector<std::string> scope_allow;  // path patterns
  std::vector<std::string> scope_deny;
};

struct Manifest {
  std::vector<std::string> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, std::vector<std::string>> sets;
};

// Ordered by module identifier ("core", "core:app", ..., "updater").
using ManifestMap = std::map<std::string, Manifest>;

// The compact source form lists each module's commands (one allow/deny pair is derived per
// command), explicit permissions that add to or override the derived ones, and for "fs" the
// scope bases from which the scope permissions and their permission sets are generated.
ManifestMap parse_manifests(const nlohmann::json& source);

struct ResolvedEntry {
  bool local_only = true;
  std::vector<std::string> window_patterns;
};

struct ScopeLists {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

class AccessControlList {
 public:
  std::map<std::string, std::vector<ResolvedEntry>> allowed;
  std::map<std::string, std::vector<ResolvedEntry>> denied;
  std::map<std::string, ScopeLists> global_scopes;  // keyed by module name ("fs")

  bool permits(const std::string& command_key, const std::string& window_label,
               bool local_content) const;
};

// "plugin:" + module name without its "core:" prefix + "|" + command.
std::string command_key(const std::string& module_id, const std::string& command);

AccessControlList resolve_capability(const nlohmann::json& capability,
                                     const ManifestMap& manifests);

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace norvane::shell
