/*
 * Looks files up in the compiled-in table and unpacks them on demand. A key passes through the
 * perfect hash to a slot, the slot gives an index into files, and that entry says where its Brotli
 * stream lies in the blob. Nothing is cached: each call to plain_bytes decompresses again.
 */
#include "assets/embedded_files.hpp"

#include <brotli/decode.h>

#include <stdexcept>

#include "assets/perfect_hash.hpp"

namespace norvane::shell {

const EmbeddedFile* EmbeddedTable::find(std::string_view key) const {
  const int32_t index = perfect_hash_lookup(key, bucket_seeds.data(), bucket_seeds.size(),
                                            slots.data(), slots.size());
  if (index < 0 || static_cast<size_t>(index) >= files.size()) return nullptr;
  // The hash yields a slot for unknown keys too, so only this comparison tells a hit from a
  // stranger.
  return files[index].key == key ? &files[index] : nullptr;
}

std::vector<std::string_view> EmbeddedTable::hashes_of_document(std::string_view key) const {
  std::vector<std::string_view> hashes;
  for (const auto& entry : document_hashes) {
    if (entry.document == key) hashes.push_back(entry.hash);
  }
  return hashes;
}

std::string EmbeddedTable::plain_bytes(const EmbeddedFile& file) const {
  std::string plain(file.plain_size, '\0');
  // Passed in as the room available and handed back as the bytes written, hence the size check
  // below.
  size_t decoded = plain.size();
  const auto result = BrotliDecoderDecompress(file.compressed_size, blob + file.offset, &decoded,
                                              reinterpret_cast<uint8_t*>(plain.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.plain_size) {
    throw std::runtime_error("embedded file is corrupt: " + std::string(file.key));
  }
  return plain;
}

}  // namespace norvane::shell
