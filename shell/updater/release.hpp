#pragma once
// The release manifest the updater reads, version ordering, and the final swap of the
// executable.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::shell {

struct Release {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;
  nlohmann::json raw;
};

// Semantic-version order: negative, zero or positive. Throws on a malformed version.
int compare_versions(std::string_view a, std::string_view b);

// The release for `target` ("linux-x86_64") when it is newer than `current_version`.
// Throws when the manifest is malformed or names no download for the target.
std::optional<Release> newer_release(const nlohmann::json& manifest,
                                     const std::string& current_version, const std::string& target);

// The platform key of this build, e.g. "linux-x86_64".
std::string release_target();

// Writes the new executable beside `path` and renames it over `path`, so a crash leaves
// either the old or the new program, never half of one. Throws unless `bytes` is an ELF file.
void replace_executable(const std::string& path, std::string_view bytes);

// Why the program at `path` cannot be started (missing, not a file, not executable), or
// nothing when it can; asked before a restart gives up anything it cannot take back.
std::optional<std::string> why_not_startable(const std::string& path);

// Checks `bytes` against the release's minisign signature and the update-signing public key,
// then replaces the executable at `path`. Nothing is replaced unless the signature holds.
void install_update(const Release& release, std::string_view bytes, std::string_view public_key,
                    const std::string& path);

struct DownloadProgress {
  std::function<void(std::optional<uint64_t> content_length)> started;
  std::function<void(size_t chunk_length)> chunk;
};

// GET over HTTPS only (redirects included); throws on transport errors, non-2xx answers and
// bodies above `max_bytes`. Servers are checked against the system's authorities, or only
// against those in `authority_file` when one is named.
std::string https_get(const std::string& url, size_t max_bytes,
                      const DownloadProgress& progress = {},
                      const std::string& authority_file = "");

}  // namespace norvane::shell
