#pragma once
// Raster hash: the summary hash of the render profile and, page by page in order,
// each page's size and the SHA-256 of its RGBA bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json.hpp"

namespace norvane::engines {

class RasterHasher {
 public:
  explicit RasterHasher(JsonValue profile);
  // False when the page is not width × height × 4 bytes with both sides at least 1.
  bool add_page(const std::uint8_t* rgba, std::size_t length, int width, int height);
  // The same page when its bytes were hashed elsewhere (the platform's SHA-256); also false
  // when the digest is not 64 lowercase hex digits.
  bool add_page_digest(std::string_view rgba_sha256_hex, std::size_t length, int width, int height);
  std::string finish() const;

 private:
  JsonValue profile_;
  JsonValue pages_;
};

}  // namespace norvane::engines
