#pragma once
// A web build read from its folder: every file Brotli-compressed under its URL path, the
// perfect hash over the paths and the content-security hashes of its scripts. The build tool
// writes it into the executable; the test build can serve one from memory instead.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/embedded_files.hpp"
#include "assets/perfect_hash.hpp"

namespace norvane::shell {

struct WebBundleFile {
  std::string key;  // URL path, beginning with "/"
  std::string plain;
  std::string compressed;
};

struct WebBundle {
  std::vector<WebBundleFile> files;  // sorted by key
  PerfectHash hash;
  std::vector<std::string> script_hashes;                            // one per script module
  std::vector<std::pair<std::string, std::string>> document_hashes;  // (document, hash)
};

// Throws when the folder holds no index.html or a file cannot be read.
WebBundle read_web_bundle(const std::filesystem::path& dist, int brotli_quality);

std::string sha256_source(const std::string& text);

// An EmbeddedTable over a bundle held in memory for the life of the object.
class LoadedWebTable {
 public:
  explicit LoadedWebTable(WebBundle bundle);
  const EmbeddedTable& table() const { return table_; }

 private:
  WebBundle bundle_;
  std::string blob_;
  std::vector<EmbeddedFile> files_;
  std::vector<std::string_view> script_views_;
  std::vector<DocumentHash> document_views_;
  EmbeddedTable table_;
};

}  // namespace norvane::shell
