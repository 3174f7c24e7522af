/*
 * Decides whether a path may be used by comparing its canonical form with patterns and with the
 * files picked so far. The constructor expands the patterns once, using variables such as those
 * from base_directories; permit then canonicalises each request and matches it with glob_match.
 * Both sides have to be canonical, or a path reached through a link would miss its pattern.
 */
#include "fs/fs_scope.hpp"

#include <climits>
#include <cstdlib>

#include "config/permissions.hpp"

namespace norvane::shell {
namespace {

// A value that is unset, empty or relative gives way to the fallback.
std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value == '/' ? std::string(value) : fallback;
}

std::optional<std::string> real(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// Replaces a leading "$NAME" and canonicalises the fixed folder part, since the folder
// itself may be reached through a link (/tmp on some systems).
std::optional<std::string> expand(const std::string& pattern,
                                  const std::map<std::string, std::string>& variables) {
  std::string expanded = pattern;
  if (!pattern.empty() && pattern.front() == '$') {
    // "$HOME/docs" splits into the variable "$HOME" and the rest "/docs". An unknown variable
    // yields no pattern.
    const auto end = pattern.find('/');
    const auto found = variables.find(pattern.substr(0, end));
    if (found == variables.end()) return std::nullopt;
    expanded = found->second + (end == std::string::npos ? "" : pattern.substr(end));
  }
  const auto wildcard = expanded.find_first_of("*?");
  const auto folder_end =
      expanded.rfind('/', wildcard == std::string::npos ? expanded.size() : wildcard);
  if (folder_end == std::string::npos || folder_end == 0) return expanded;
  const auto folder = real(expanded.substr(0, folder_end));
  // A folder that realpath cannot resolve, for instance because it does not exist yet, leaves the
  // pattern in its unresolved form.
  return folder ? *folder + expanded.substr(folder_end) : expanded;
}

}  // namespace

std::map<std::string, std::string> base_directories(const std::string& identifier) {
  const std::string home = env_or("HOME", "/");
  const std::string data = env_or("XDG_DATA_HOME", home + "/.local/share");
  const std::string config = env_or("XDG_CONFIG_HOME", home + "/.config");
  const std::string cache = env_or("XDG_CACHE_HOME", home + "/.cache");
  return {
      {"$HOME", home},
      {"$DATA", data},
      {"$LOCALDATA", data},
      {"$CONFIG", config},
      {"$CACHE", cache},
      {"$APPDATA", data + "/" + identifier},
      {"$APPLOCALDATA", data + "/" + identifier},
      {"$APPCONFIG", config + "/" + identifier},
      {"$APPCACHE", cache + "/" + identifier},
      {"$APPLOG", data + "/" + identifier + "/logs"},
      {"$DESKTOP", env_or("XDG_DESKTOP_DIR", home + "/Desktop")},
      {"$DOCUMENT", env_or("XDG_DOCUMENTS_DIR", home + "/Documents")},
      {"$DOWNLOAD", env_or("XDG_DOWNLOAD_DIR", home + "/Downloads")},
      {"$TEMP", env_or("TMPDIR", "/tmp")},
  };
}

std::optional<std::string> canonical_path(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (auto existing = real(path)) return existing;
  const auto slash = path.find_last_of('/');
  const std::string name = path.substr(slash + 1);
  // The last component is added back unresolved, so it must be a plain name; a trailing slash
  // leaves it empty.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto parent = real(slash == 0 ? "/" : path.substr(0, slash));
  if (!parent) return std::nullopt;
  // A parent of "/" is dropped so that the result is "/name" and not "//name".
  return (*parent == "/" ? "" : *parent) + "/" + name;
}

FsScope::FsScope(const std::vector<std::string>& allow_patterns,
                 const std::vector<std::string>& deny_patterns,
                 const std::map<std::string, std::string>& variables) {
  for (const auto& pattern : allow_patterns) {
    if (auto expanded = expand(pattern, variables)) allow_.push_back(*expanded);
  }
  for (const auto& pattern : deny_patterns) {
    if (auto expanded = expand(pattern, variables)) deny_.push_back(*expanded);
  }
}

void FsScope::allow_picked(const std::string& path) {
  if (auto canonical = canonical_path(path)) {
    // The lock covers picked_ alone, as the pattern lists do not change after construction.
    std::lock_guard lock(mutex_);
    picked_.insert(*canonical);
  }
}

std::optional<std::string> FsScope::permit(const std::string& path) const {
  const auto canonical = canonical_path(path);
  if (!canonical) return std::nullopt;
  // Denials come first, so they also override a file the user picked. Callers should open the
  // returned path, since that is the one that was compared.
  for (const auto& pattern : deny_) {
    if (glob_match(pattern, *canonical)) return std::nullopt;
  }
  {
    std::lock_guard lock(mutex_);
    if (picked_.count(*canonical)) return canonical;
  }
  for (const auto& pattern : allow_) {
    if (glob_match(pattern, *canonical)) return canonical;
  }
  return std::nullopt;
}

}  // namespace norvane::shell
