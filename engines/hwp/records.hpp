#pragma once
// HWP records: a 32-bit header (tag 10 bits, level 10 bits, size 12 bits, 0xFFF meaning a
// 32-bit size follows) and the payload. A stream is a flat list; levels make it a tree.
#include <optional>
#include <string>
#include <vector>

#include "bytes.hpp"

namespace norvane::engines::hwp {

namespace tag {
constexpr std::uint16_t kBegin = 0x10;
constexpr std::uint16_t kDocumentProperties = kBegin, kIdMappings = kBegin + 1,
                        kBinData = kBegin + 2, kFaceName = kBegin + 3, kBorderFill = kBegin + 4,
                        kCharShape = kBegin + 5, kTabDef = kBegin + 6, kNumbering = kBegin + 7,
                        kBullet = kBegin + 8, kParaShape = kBegin + 9, kStyle = kBegin + 10;
constexpr std::uint16_t kParaHeader = kBegin + 50, kParaText = kBegin + 51,
                        kParaCharShape = kBegin + 52, kParaLineSeg = kBegin + 53,
                        kParaRangeTag = kBegin + 54, kCtrlHeader = kBegin + 55,
                        kListHeader = kBegin + 56, kPageDef = kBegin + 57,
                        kFootnoteShape = kBegin + 58, kPageBorderFill = kBegin + 59,
                        kShapeComponent = kBegin + 60, kTable = kBegin + 61,
                        kShapePicture = kBegin + 69;
}  // namespace tag

constexpr std::uint32_t ctrl_id(const char (&c)[5]) {
  return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
         (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

struct Record {
  std::uint16_t tag = 0;
  std::uint16_t level = 0;
  Bytes payload;
};

// A record may go at most one level deeper than the one before it.
std::optional<std::vector<Record>> parse_records(ByteView stream, std::string& error,
                                                 std::size_t max_records, std::size_t max_level);
Bytes write_records(const std::vector<Record>& records);

// One past the last record of the subtree that starts at `at`.
std::size_t subtree_end(const std::vector<Record>& records, std::size_t at);

}  // namespace norvane::engines::hwp
