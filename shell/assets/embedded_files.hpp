#pragma once
// The web build compiled into the executable: Brotli-compressed files under their URL paths,
// with the content-security hashes of its scripts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::shell {

struct EmbeddedFile {
  std::string_view key;  // URL path, beginning with "/"
  size_t offset;         // into the table's blob
  size_t compressed_size;
  size_t plain_size;
};

struct DocumentHash {
  std::string_view document;  // "/index.html"
  std::string_view hash;      // "sha256-..."
};

struct EmbeddedTable {
  const unsigned char* blob = nullptr;
  std::span<const EmbeddedFile> files;
  std::span<const uint32_t> bucket_seeds;
  std::span<const int32_t> slots;
  std::span<const std::string_view> script_hashes;  // one per script module
  std::span<const DocumentHash> document_hashes;    // inline blocks of HTML documents

  const EmbeddedFile* find(std::string_view key) const;
  std::vector<std::string_view> hashes_of_document(std::string_view key) const;
  // Throws when the stored bytes are not a valid Brotli stream of the recorded size.
  std::string plain_bytes(const EmbeddedFile& file) const;
};

// Generated at build time from the web build.
const EmbeddedTable& compiled_embedded_table();

}  // namespace norvane::shell
