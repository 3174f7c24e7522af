/*
 * Checks the digest of "abc" against its known SHA-256 value, fed in two pieces and read from a
 * file, and then that a missing file throws.
 */
#include "storage/content_hash.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace norvane::server::storage {
namespace {

TEST(ContentHash, MatchesTheStandardDigestWhetherStreamedOrReadFromAFile) {
  ContentHash streamed;
  streamed.update("a");
  streamed.update("bc");
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(streamed.hex(), abc);

  // The process id keeps test runs going on at the same time out of each other's file.
  const auto file = std::filesystem::temp_directory_path() / ("hash-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << "abc";
  EXPECT_EQ(file_sha256_hex(file), abc);
  std::filesystem::remove(file);
  EXPECT_THROW(file_sha256_hex(file), std::runtime_error);
}

}  // namespace
}  // namespace norvane::server::storage
