#pragma once
// Compound files (the container of HWP 5.0): sector chains through the FAT, DIFAT and mini
// stream, and the directory tree. Streams are named by path, "BodyText/Section0".
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bytes.hpp"

namespace norvane::engines::hwp {

struct CfbStream {
  std::string path;
  Bytes data;
};

struct CfbLimits {
  std::size_t max_entries = 4096;
  std::size_t max_depth = 16;
};

// Reads every stream. Chains are bounded by the file's sector count and a chain that visits
// a sector twice is refused.
std::optional<std::vector<CfbStream>> read_compound_file(ByteView file, std::string& error,
                                                         const CfbLimits& limits = {});

// Version 3 (512-byte sectors); storages come from the paths.
Bytes write_compound_file(const std::vector<CfbStream>& streams);

}  // namespace norvane::engines::hwp
