/*
 * Wraps an OpenSSL SHA-256 context so that bytes can be hashed in pieces and read out as hex. The
 * constructor readies the context, update() takes the pieces in order, and hex() closes the
 * digest, so it comes last. file_sha256_hex() drives the same class over a file.
 */
#include "storage/content_hash.hpp"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace norvane::server::storage {

ContentHash::ContentHash() : digest_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  if (!digest_ || EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
}

void ContentHash::update(std::string_view data) {
  EVP_DigestUpdate(digest_.get(), data.data(), data.size());
}

std::string ContentHash::hex() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest_.get(), out, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kHex[out[i] >> 4]);
    text.push_back(kHex[out[i] & 15]);
  }
  return text;
}

std::string file_sha256_hex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  ContentHash hash;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The final read usually comes up short and sets failbit, yet gcount() still counts its bytes,
    // so they are hashed before the loop ends.
    if (in.gcount() > 0) hash.update({buffer.data(), static_cast<std::size_t>(in.gcount())});
  }
  if (in.bad()) throw std::runtime_error("cannot read " + file.string());
  return hash.hex();
}

}  // namespace norvane::server::storage
