/*
 * Maps a request path to a key of the embedded table and builds the complete answer: body, media
 * type and, for HTML, a content security policy. The path is decoded once, then tried as a file,
 * as a page without its extension and as a folder, before falling back to the entry document.
 * Everything after that works from the key found, not from the path requested.
 */
#include "assets/asset_protocol.hpp"

#include <stdexcept>
#include <utility>

namespace norvane::shell {
namespace {

// Returns -1 for a character that is not a hex digit, which percent_decode takes as a sign to keep
// the text as it stands.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// "%2F" becomes 2 * 16 + 15 = 47, a slash. Malformed escapes such as "%zz", or a "%" with fewer
// than two characters after it, are copied unchanged.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// "/about/" is trimmed to "about" and tried as "/about", "/about.html" and "/about/index.html";
// the first key that exists wins.
std::string resolve_asset_key(std::string_view request_path,
                              const std::function<bool(std::string_view)>& exists) {
  std::string path = percent_decode(request_path);
  // For "/" this leaves an empty string, which the next line must fill before front() may be
  // called.
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  if (path.front() == '/') path.erase(0, 1);
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    const std::string key = "/" + candidate;
    if (exists(key)) return key;
  }
  return "/index.html";
}

// Matching is case-sensitive and includes the dot, so ".mjs" is not caught by ".js" and the order
// of the entries does not matter.
std::string media_type_for(std::string_view key) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "application/xml; charset=utf-8"},
      {".svg", "image/svg+xml; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".pdf", "application/pdf"},
  };
  for (const auto& [extension, type] : types) {
    if (ends_with(key, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(const EmbeddedTable& table, const Policy& policy,
                          std::string_view request_path) {
  AssetResponse response;
  response.key = resolve_asset_key(
      request_path, [&](std::string_view key) { return table.find(key) != nullptr; });
  // The fallback key is returned without asking whether it exists, so this second lookup can still
  // fail.
  const EmbeddedFile* file = table.find(response.key);
  if (file == nullptr)
    throw std::runtime_error("the entry document is missing from the embedded files");
  response.body = table.plain_bytes(*file);
  // Taken from the resolved key: a request for "/about" answered by "/about.html" must be sent as
  // HTML.
  response.media_type = media_type_for(response.key);
  if (ends_with(response.key, ".html")) {
    std::vector<std::string> hashes;
    // Script module hashes go into the policy of every document, inline block hashes only into
    // that of their own. The single quotes are part of the policy's syntax for a hash source.
    for (auto hash : table.script_hashes) hashes.push_back("'" + std::string(hash) + "'");
    for (auto hash : table.hashes_of_document(response.key))
      hashes.push_back("'" + std::string(hash) + "'");
    response.content_security_policy = render_policy(policy, hashes);
  }
  return response;
}

}  // namespace norvane::shell
