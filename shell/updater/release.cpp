/*
 * Decides whether a manifest offers a newer version, downloads over HTTPS and swaps the program
 * file. newer_release orders versions with compare_versions and fills a Release, whose signature
 * install_update later checks against the downloaded bytes. Only when that check holds does
 * replace_executable write them to disk. https_get gathers a whole body in memory through the
 * on_body callback. Apart from why_not_startable, which returns its reason, failures are thrown as
 * exceptions.
 */
#include "updater/release.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "updater/minisign.hpp"

namespace norvane::shell {
namespace {

// An empty prerelease list marks a final release, which compare_versions ranks above its
// pre-releases.
struct Version {
  uint64_t core[3] = {0, 0, 0};
  std::vector<std::string> prerelease;
};

bool is_number(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and is_number then rejects the empty one
// in a version core.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

Version parse_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  // Build metadata goes first, so that a hyphen inside it is not taken for the start of a
  // pre-release. "v1.4.0-rc.1+b-7" becomes "1.4.0-rc.1", with core 1, 4, 0 and pre-release "rc",
  // "1". Without a '+', find gives npos and the whole text stays.
  text = text.substr(0, text.find('+'));
  const auto dash = text.find('-');
  const auto core = split(text.substr(0, dash), '.');
  if (core.size() != 3) throw std::runtime_error("malformed version: " + std::string(text));
  Version version;
  for (int i = 0; i < 3; ++i) {
    if (!is_number(core[i])) throw std::runtime_error("malformed version: " + std::string(text));
    std::from_chars(core[i].data(), core[i].data() + core[i].size(), version.core[i]);
  }
  if (dash != std::string_view::npos) version.prerelease = split(text.substr(dash + 1), '.');
  return version;
}

int compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_number = is_number(a), b_number = is_number(b);
  if (a_number && b_number) {
    // Numbers without leading zeros can be ordered by length and then as text, which works for any
    // number of digits: "2" comes before "10" because it is shorter.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // A numeric identifier ranks below an alphanumeric one, so 1.0.0-1 comes before 1.0.0-alpha.
  if (a_number != b_number) return a_number ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string text_field(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// State shared between https_get and on_body, which libcurl hands over as a bare pointer. It must
// outlive the transfer.
struct Transfer {
  std::string body;
  size_t max_bytes;
  const DownloadProgress* progress;
  CURL* curl;
  bool started = false;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const size_t length = size * count;
  if (!transfer.started) {
    transfer.started = true;
    curl_off_t content_length = -1;
    // The headers have arrived by the first body chunk, so the length is known now if the server
    // sent one; it stays negative otherwise.
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &content_length);
    if (transfer.progress->started) {
      transfer.progress->started(content_length >= 0 ? std::optional<uint64_t>(content_length)
                                                     : std::nullopt);
    }
  }
  // The test comes before the append, so the body never grows past the limit. With a limit of 100
  // and 90 bytes held, a chunk of 10 passes and one of 11 stops the transfer. Returning less than
  // the chunk's length makes libcurl abort, and the flag tells https_get why.
  if (transfer.body.size() + length > transfer.max_bytes) {
    transfer.too_large = true;
    return 0;
  }
  transfer.body.append(data, length);
  if (transfer.progress->chunk) transfer.progress->chunk(length);
  return length;
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
  const auto x = parse_version(a), y = parse_version(b);
  for (int i = 0; i < 3; ++i) {
    if (x.core[i] != y.core[i]) return x.core[i] < y.core[i] ? -1 : 1;
  }
  if (x.prerelease.empty() || y.prerelease.empty()) {
    return x.prerelease.empty() == y.prerelease.empty() ? 0 : (x.prerelease.empty() ? 1 : -1);
  }
  for (size_t i = 0; i < std::min(x.prerelease.size(), y.prerelease.size()); ++i) {
    if (const int order = compare_identifiers(x.prerelease[i], y.prerelease[i]); order != 0)
      return order;
  }
  // With all shared identifiers equal, the longer list wins: 1.0.0-alpha comes before
  // 1.0.0-alpha.1.
  return x.prerelease.size() == y.prerelease.size()
             ? 0
             : (x.prerelease.size() < y.prerelease.size() ? -1 : 1);
}

std::optional<Release> newer_release(const nlohmann::json& manifest,
                                     const std::string& current_version,
                                     const std::string& target) {
  if (!manifest.is_object()) throw std::runtime_error("the release manifest is not an object");
  Release release;
  release.version = text_field(manifest, "version");
  // A missing version reads as empty text and throws here. An equal or older one returns before
  // the download fields are looked at, so their absence matters only for a newer release.
  if (compare_versions(release.version, current_version) <= 0) return std::nullopt;
  release.notes = text_field(manifest, "notes");
  release.date = text_field(manifest, "pub_date");
  // A manifest without "platforms" carries the URL and signature at its top level.
  const nlohmann::json* download = &manifest;
  if (manifest.contains("platforms")) {
    const auto& platforms = manifest.at("platforms");
    if (!platforms.is_object() || !platforms.contains(target)) {
      throw std::runtime_error("the release manifest has no download for " + target);
    }
    download = &platforms.at(target);
  }
  release.url = text_field(*download, "url");
  release.signature = text_field(*download, "signature");
  if (release.url.empty() || release.signature.empty()) {
    throw std::runtime_error("the release manifest lacks a download URL or signature");
  }
  release.raw = manifest;
  return release;
}

std::string release_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

std::optional<std::string> why_not_startable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
  // Directories usually have the execute bit too, so access alone would accept them.
  if (!S_ISREG(info.st_mode)) return path + " is not a program file";
  if (access(path.c_str(), X_OK) != 0) return path + ": " + std::strerror(errno);
  return std::nullopt;
}

void replace_executable(const std::string& path, std::string_view bytes) {
  // The literal is split because 'E' is a hex digit and would otherwise be read as part of the
  // \x7f escape.
  if (bytes.size() < 4 || bytes.substr(0, 4) != std::string_view("\x7f"
                                                                 "ELF",
                                                                 4)) {
    throw std::runtime_error("the update is not a Linux executable");
  }
  // A temporary file in the same directory stays on the same file system, which rename needs to
  // replace the target in one step. mkstemp writes the chosen name into this string.
  std::string temporary = path + ".update-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw std::runtime_error("cannot write beside " + path + ": " + std::strerror(errno));
  // mkstemp creates the file for its owner only and without the execute bit.
  bool ok = fchmod(fd, 0755) == 0;
  for (size_t written = 0; ok && written < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  ok = ok && fsync(fd) == 0;
  // close stands on the left so that it runs even after an earlier failure.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, since unlink may overwrite errno.
    const std::string reason = std::strerror(errno);
    unlink(temporary.c_str());
    throw std::runtime_error("cannot replace " + path + ": " + reason);
  }
}

void install_update(const Release& release, std::string_view bytes, std::string_view public_key,
                    const std::string& path) {
  if (public_key.empty()) throw std::runtime_error("no update public key is configured");
  const auto verdict =
      verify_minisign(bytes, release.signature, parse_minisign_public_key(public_key));
  if (!verdict.valid) {
    throw std::runtime_error("the update's signature is not valid: " + verdict.reason);
  }
  replace_executable(path, bytes);
}

std::string https_get(const std::string& url, size_t max_bytes, const DownloadProgress& progress,
                      const std::string& authority_file) {
  if (url.rfind("https://", 0) != 0)
    throw std::runtime_error("updates are fetched over https only: " + url);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("libcurl failed to initialise");
  Transfer transfer{{}, max_bytes, &progress, curl.get()};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
  // Without this, a redirect could leave HTTPS even though the first URL passed the check above.
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 20L);
  // Gives up after 60 seconds below one byte per second. There is no limit on total time, so a
  // slow but steady download can finish.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  if (!authority_file.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, authority_file.c_str());
  const CURLcode result = curl_easy_perform(curl.get());
  // Tested before the result, because libcurl reports the callback's abort only as a general write
  // error.
  if (transfer.too_large)
    throw std::runtime_error("the download exceeds " + std::to_string(max_bytes) + " bytes");
  if (result != CURLE_OK) {
    throw std::runtime_error(std::string("download failed: ") +
                             (*error ? error : curl_easy_strerror(result)));
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // HTTP error answers count as successful transfers for libcurl, so the status needs its own
  // check.
  if (status < 200 || status > 299)
    throw std::runtime_error("download failed with HTTP status " + std::to_string(status));
  return std::move(transfer.body);
}

}  // namespace norvane::shell
