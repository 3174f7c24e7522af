/*
 * Resolves a capability into an access table and answers whether a window may run a command.
 * parse_manifests first expands the compact JSON into named permissions and sets for each module.
 * resolve_capability then follows each reference through those sets with a Resolution, which
 * gathers allowed commands, denied commands and path scopes, and copies the result into an
 * AccessControlList. permits later looks up keys in that table, so both sides must build them in
 * the form command_key gives.
 */
#include "config/permissions.hpp"

#include <algorithm>
#include <stdexcept>

namespace norvane::shell {
namespace {

// Permission identifiers use dashes while the commands keep their underscores: "read_file" is
// granted by "allow-read-file".
std::string kebab(std::string name) {
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// "$APPDATA" becomes "scope-appdata".
std::string scope_identifier(const std::string& base) {
  std::string lowered;
  for (char c : base) {
    if (c != '$') lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return "scope-" + lowered;
}

std::vector<std::string> strings(const nlohmann::json& value) {
  return value.is_null() ? std::vector<std::string>{} : value.get<std::vector<std::string>>();
}

// Each base yields three permissions: the folder with its direct entries, the folder alone, and
// the folder with everything below it. The sets then pair one of these with a command permission.
void add_scope_bases(const nlohmann::json& bases, Manifest& manifest) {
  for (const auto& [base, folders_json] : bases.items()) {
    const auto folders = strings(folders_json);
    const std::string id = scope_identifier(base);
    Permission children, index, recursive;
    for (const auto& folder : folders) {
      children.scope_allow.insert(children.scope_allow.end(), {folder, folder + "/*"});
      index.scope_allow.push_back(folder);
      recursive.scope_allow.insert(recursive.scope_allow.end(), {folder, folder + "/**"});
    }
    manifest.permissions[id] = children;
    manifest.permissions[id + "-index"] = index;
    manifest.permissions[id + "-recursive"] = recursive;

    // Dropping the six characters of "scope-" turns "scope-appdata" into "allow-appdata". The bare
    // names in these sets, such as "read-all", must exist in the same manifest, or granting the
    // set throws.
    const std::string set = "allow-" + id.substr(6);
    manifest.sets[set + "-meta"] = {"read-meta", id + "-index"};
    manifest.sets[set + "-meta-recursive"] = {"read-meta", id + "-recursive"};
    manifest.sets[set + "-read"] = {"read-all", id};
    manifest.sets[set + "-read-recursive"] = {"read-all", id + "-recursive"};
    manifest.sets[set + "-write"] = {"write-all", id};
    manifest.sets[set + "-write-recursive"] = {"write-all", id + "-recursive"};
  }
}

struct Resolution {
  const ManifestMap& manifests;
  std::map<std::string, bool> allowed;  // command key -> true; ordered like the final map
  std::map<std::string, bool> denied;
  // Keyed by module and not by command, so the paths from all granted permissions of a module are
  // pooled.
  std::map<std::string, ScopeLists> scopes;

  // An allow and a deny for the same command are both recorded here; permits settles the conflict
  // by looking at the denials first.
  void grant_permission(const std::string& module_id, const Permission& permission) {
    for (const auto& command : permission.allow_commands)
      allowed[command_key(module_id, command)] = true;
    for (const auto& command : permission.deny_commands)
      denied[command_key(module_id, command)] = true;
    if (!permission.scope_allow.empty() || !permission.scope_deny.empty()) {
      auto& lists = scopes[module_name(module_id)];
      lists.allow.insert(lists.allow.end(), permission.scope_allow.begin(),
                         permission.scope_allow.end());
      lists.deny.insert(lists.deny.end(), permission.scope_deny.begin(),
                        permission.scope_deny.end());
    }
  }

  static std::string module_name(const std::string& module_id) {
    return module_id.rfind("core:", 0) == 0 ? module_id.substr(5) : module_id;
  }

  // A reference is "module:identifier"; inside a set, a bare identifier names a sibling.
  void grant(const std::string& reference, const std::string& current_module, int depth = 0) {
    // The limit also ends sets that refer to each other in a circle, which would otherwise recurse
    // without end.
    if (depth > 8) throw std::runtime_error("permission sets nest too deeply at " + reference);
    std::string module_id = current_module;
    std::string identifier = reference;
    // The last colon separates the two halves because a module identifier may hold one itself:
    // "core:window:allow-close" splits into "core:window" and "allow-close".
    if (const auto colon = reference.rfind(':'); colon != std::string::npos) {
      module_id = reference.substr(0, colon);
      identifier = reference.substr(colon + 1);
    }
    const auto manifest = manifests.find(module_id);
    if (manifest == manifests.end())
      throw std::runtime_error("unknown permission module: " + module_id);
    const Manifest& m = manifest->second;
    // The lookup order decides between equal names: "default" comes first, then a set, then a
    // single permission.
    if (identifier == "default") {
      for (const auto& member : m.default_set) grant(member, module_id, depth + 1);
    } else if (const auto set = m.sets.find(identifier); set != m.sets.end()) {
      for (const auto& member : set->second) grant(member, module_id, depth + 1);
    } else if (const auto permission = m.permissions.find(identifier);
               permission != m.permissions.end()) {
      grant_permission(module_id, permission->second);
    } else {
      throw std::runtime_error("unknown permission: " + reference);
    }
  }
};

std::vector<std::string> scope_paths(const nlohmann::json& entries) {
  std::vector<std::string> paths;
  for (const auto& entry : entries) paths.push_back(entry.at("path").get<std::string>());
  return paths;
}

}  // namespace

std::string command_key(const std::string& module_id, const std::string& command) {
  return "plugin:" + Resolution::module_name(module_id) + "|" + command;
}

ManifestMap parse_manifests(const nlohmann::json& source) {
  ManifestMap manifests;
  for (const auto& [module_id, body] : source.items()) {
    Manifest manifest;
    for (const auto& command : strings(body.value("commands", nlohmann::json::array()))) {
      manifest.permissions["allow-" + kebab(command)].allow_commands = {command};
      manifest.permissions["deny-" + kebab(command)].deny_commands = {command};
    }
    const auto explicit_permissions = body.value("permissions", nlohmann::json::object());
    for (const auto& [id, permission] : explicit_permissions.items()) {
      // Assignment replaces a derived permission of the same identifier as a whole, so its command
      // list is not merged with the explicit one.
      manifest.permissions[id] =
          Permission{strings(permission.value("allow", nlohmann::json::array())),
                     strings(permission.value("deny", nlohmann::json::array())),
                     {},
                     {}};
    }
    // The generated scope sets are stored before the explicit ones are read, so an explicit set of
    // the same name wins.
    if (body.contains("scopeBases")) add_scope_bases(body.at("scopeBases"), manifest);
    const auto sets = body.value("sets", nlohmann::json::object());
    for (const auto& [id, members] : sets.items()) {
      manifest.sets[id] = strings(members);
    }
    manifest.default_set = strings(body.value("default", nlohmann::json::array()));
    manifests.emplace(module_id, std::move(manifest));
  }
  return manifests;
}

AccessControlList resolve_capability(const nlohmann::json& capability,
                                     const ManifestMap& manifests) {
  Resolution resolution{manifests, {}, {}, {}};
  for (const auto& item : capability.at("permissions")) {
    if (item.is_string()) {
      resolution.grant(item.get<std::string>(), "");
      continue;
    }
    // Inline scope grant: the named permission plus the entries it carries.
    const auto reference = item.at("identifier").get<std::string>();
    // Granting first also checks the reference: an unknown module or permission throws before its
    // paths are added to the scopes.
    resolution.grant(reference, "");
    const auto module_id = reference.substr(0, reference.rfind(':'));
    auto& lists = resolution.scopes[Resolution::module_name(module_id)];
    for (auto& path : scope_paths(item.value("allow", nlohmann::json::array())))
      lists.allow.push_back(path);
    for (auto& path : scope_paths(item.value("deny", nlohmann::json::array())))
      lists.deny.push_back(path);
  }

  // One entry serves all keys, since the windows and the local setting belong to the capability as
  // a whole. Without a "local" value the grant is limited to local content.
  const ResolvedEntry entry{capability.value("local", true), strings(capability.at("windows"))};
  AccessControlList acl;
  for (const auto& [key, _] : resolution.allowed) acl.allowed[key] = {entry};
  for (const auto& [key, _] : resolution.denied) acl.denied[key] = {entry};
  acl.global_scopes = std::move(resolution.scopes);
  return acl;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.substr(0, 2) == "**") {
    const auto rest = pattern.substr(2);
    for (size_t i = 0; i <= text.size(); ++i) {
      if (glob_match(rest, text.substr(i))) return true;
    }
    return false;
  }
  if (pattern.front() == '*') {
    const auto rest = pattern.substr(1);
    for (size_t i = 0; i <= text.size(); ++i) {
      if (glob_match(rest, text.substr(i))) return true;
      // The rest of the pattern has already been tried at the slash itself, so stopping here keeps
      // "*" from consuming it.
      if (i < text.size() && text[i] == '/') break;
    }
    return false;
  }
  return !text.empty() &&
         (pattern.front() == '?' ? text.front() != '/' : pattern.front() == text.front()) &&
         glob_match(pattern.substr(1), text.substr(1));
}

bool AccessControlList::permits(const std::string& key, const std::string& window_label,
                                bool local_content) const {
  const auto denied_entry = denied.find(key);
  if (denied_entry != denied.end()) {
    // A denial looks at the window label alone, so it holds for local and remote content alike.
    for (const auto& e : denied_entry->second) {
      for (const auto& pattern : e.window_patterns) {
        if (glob_match(pattern, window_label)) return false;
      }
    }
  }
  const auto found = allowed.find(key);
  if (found == allowed.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(), [&](const ResolvedEntry& e) {
    if (e.local_only && !local_content) return false;
    return std::any_of(
        e.window_patterns.begin(), e.window_patterns.end(),
        [&](const std::string& pattern) { return glob_match(pattern, window_label); });
  });
}

}  // namespace norvane::shell
