#pragma once
// SHA-256 (FIPS 180-4). Our own so that the WebAssembly build and the native build
// hash with the same code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane::engines {

class Sha256 {
 public:
  Sha256();
  void update(const std::uint8_t* data, std::size_t length);
  std::array<std::uint8_t, 32> finish();

 private:
  void compress(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_bytes_ = 0;
};

// 64 lower-case hexadecimal characters.
std::string sha256_hex(const std::uint8_t* data, std::size_t length);
std::string to_hex(const std::array<std::uint8_t, 32>& digest);

}  // namespace norvane::engines
