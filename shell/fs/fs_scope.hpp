#pragma once
// Which paths the file commands may touch: the granted patterns and the files the user
// picked in a dialog during this session, compared after canonicalisation.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace norvane::shell {

// "$HOME", "$APPDATA", "$TEMP" ... for this user, from the XDG settings.
std::map<std::string, std::string> base_directories(const std::string& identifier);

// The absolute path with symbolic links and "." / ".." resolved. A path that does not exist
// yet resolves through its parent folder, which must exist.
std::optional<std::string> canonical_path(const std::string& path);

class FsScope {
 public:
  FsScope(const std::vector<std::string>& allow_patterns,
          const std::vector<std::string>& deny_patterns,
          const std::map<std::string, std::string>& variables);

  void allow_picked(const std::string& path);

  // The canonical path to open when `path` is permitted.
  std::optional<std::string> permit(const std::string& path) const;

 private:
  std::vector<std::string> allow_;
  std::vector<std::string> deny_;
  mutable std::mutex mutex_;
  std::set<std::string> picked_;
};

}  // namespace norvane::shell
