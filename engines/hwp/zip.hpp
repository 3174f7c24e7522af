#pragma once
// ZIP archives (the container of HWPX): stored and deflated entries, CRC-32 checked.
#include <optional>
#include <string>
#include <vector>

#include "bytes.hpp"

namespace norvane::engines::hwp {

struct ZipEntry {
  std::string name;
  Bytes data;
  bool deflate = true;
};

struct ZipLimits {
  std::size_t max_entries = 4096;
  std::size_t max_entry_bytes = 32u << 20;
  std::size_t max_total_bytes = 96u << 20;
};

std::uint32_t crc32(ByteView data);

std::optional<std::vector<ZipEntry>> read_zip(ByteView file, std::string& error,
                                              const ZipLimits& limits = {});

// Entries in the order given; `deflate` false stores one as it is.
Bytes write_zip(const std::vector<ZipEntry>& entries);

}  // namespace norvane::engines::hwp
