#pragma once
// SHA-256 of stored bytes, as the objects' metadata records it (lower-case hex): computed as an
// upload streams in, or over a stored file for objects kept before the hash was recorded.
#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace norvane::server::storage {

class ContentHash {
 public:
  ContentHash();
  void update(std::string_view data);
  std::string hex();  // ends the digest

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest_;
};

// Throws std::runtime_error when the file cannot be read.
std::string file_sha256_hex(const std::filesystem::path& file);

}  // namespace norvane::server::storage
