/*
 * Reads and writes ZIP archives held wholly in memory. Reading finds the end record at the back of
 * the file, follows it to the central directory, and from each directory entry goes to the local
 * header and its data, which must match the listed size and CRC-32. One bad entry fails the whole
 * archive. Writing lays down the entries while building the directory beside them, then appends
 * the directory and the end record.
 */
#include "zip.hpp"

#include <array>

#include "codec.hpp"

namespace norvane::engines::hwp {

namespace {

constexpr std::uint32_t kLocal = 0x04034b50, kCentral = 0x02014b50, kEnd = 0x06054b50;

// Built on the first call and then shared. Entry i is byte i after eight shift steps: 0x80 moves
// down to 1 in seven, and the eighth gives 0xEDB88320.
const std::array<std::uint32_t, 256>& crc_table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

}  // namespace

// Starts and ends with all bits inverted, so empty data gives 0.
std::uint32_t crc32(ByteView data) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : data) c = crc_table()[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::optional<std::vector<ZipEntry>> read_zip(ByteView file, std::string& error,
                                              const ZipLimits& limits) {
  auto fail = [&](const char* message) {
    error = message;
    return std::nullopt;
  };
  if (file.size() < 22) return fail("not a ZIP archive");
  std::size_t end = SIZE_MAX;
  // The end record is 22 bytes plus a comment of up to 65535, so it cannot start further back than
  // 65557 bytes.
  const std::size_t lowest = file.size() > 65557 ? file.size() - 65557 : 0;
  // Goes backwards from the last place the record fits. The test runs before the decrement, so
  // `lowest` itself is still tried and 0 does not wrap.
  for (std::size_t at = file.size() - 22 + 1; at-- > lowest;) {
    ByteReader r(file.subspan(at));
    if (r.u32() == kEnd) {
      end = at;
      break;
    }
  }
  if (end == SIZE_MAX) return fail("not a ZIP archive");
  ByteReader e(file.subspan(end));
  // Passes the signature, two disk numbers and this disk's entry count, to reach the total count.
  e.skip(10);
  const std::uint16_t count = e.u16();
  const std::uint32_t dir_size = e.u32(), dir_offset = e.u32();
  // These all-ones values mark fields whose real value is in a ZIP64 record.
  if (count == 0xFFFF || dir_offset == 0xFFFFFFFF) return fail("ZIP64 archives are not supported");
  if (count > limits.max_entries) return fail("ZIP archive has too many entries");
  if (std::size_t{dir_offset} + dir_size > end)
    return fail("ZIP directory lies outside the archive");
  ByteReader d(file.subspan(dir_offset, dir_size));
  std::vector<ZipEntry> out;
  std::size_t total = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (d.u32() != kCentral) return fail("ZIP directory is damaged");
    d.skip(4);
    const std::uint16_t flags = d.u16(), method = d.u16();
    d.skip(4);
    const std::uint32_t crc = d.u32(), packed = d.u32(), size = d.u32();
    const std::uint16_t name_len = d.u16(), extra_len = d.u16(), comment_len = d.u16();
    d.skip(8);
    const std::uint32_t local = d.u32();
    ByteView name = d.bytes(name_len);
    d.skip(extra_len + comment_len);
    if (!d.ok()) return fail("ZIP directory is truncated");
    if (flags & 1) return fail("encrypted ZIP entries are not supported");
    // Checks the declared size before unpacking, so an entry over the limit is refused before any
    // output is made.
    if (size > limits.max_entry_bytes || total + size > limits.max_total_bytes)
      return fail("ZIP entry expands past its limit");
    ByteReader l(file.subspan(std::min<std::size_t>(local, file.size())));
    if (l.u32() != kLocal) return fail("ZIP entry header is damaged");
    // Lands on the two lengths at offset 26. They are read again because the local extra field may
    // differ in length from the directory's; sizes and CRC come from the directory.
    l.skip(22);
    const std::uint16_t lname = l.u16(), lextra = l.u16();
    l.skip(lname + lextra);
    ByteView packed_bytes = l.bytes(packed);
    if (!l.ok()) return fail("ZIP entry is truncated");
    // Remembers whether the entry was deflated, so write_zip packs it the same way.
    ZipEntry entry{std::string(name.begin(), name.end()), {}, method == 8};
    if (method == 0) {
      entry.data.assign(packed_bytes.begin(), packed_bytes.end());
    } else if (method == 8) {
      if (!inflate_raw(packed_bytes, size, entry.data, error)) return std::nullopt;
    } else {
      return fail("ZIP entry uses an unsupported compression");
    }
    if (entry.data.size() != size || crc32(entry.data) != crc)
      return fail("ZIP entry fails its CRC-32 check");
    total += size;
    out.push_back(std::move(entry));
  }
  return out;
}

Bytes write_zip(const std::vector<ZipEntry>& entries) {
  ByteWriter w, dir;
  // 1980-01-01 00:00, so the same content always gives the same bytes.
  constexpr std::uint16_t kTime = 0, kDate = (0 << 9) | (1 << 5) | 1;
  for (const ZipEntry& e : entries) {
    // `body` is a view of either `packed` or the entry's own data, so `packed` must live until the
    // body is written.
    const Bytes packed = e.deflate ? deflate_raw(e.data) : Bytes{};
    const ByteView body = e.deflate ? ByteView(packed) : ByteView(e.data);
    const std::uint32_t crc = crc32(e.data);
    const std::uint16_t method = e.deflate ? 8 : 0;
    // Taken before the local header goes out, as the directory has to point at that header.
    const std::size_t offset = w.size();
    // The fields the local header and the directory entry share, from the flags to the name length.
    auto shared = [&](ByteWriter& out) {
      out.u16(0x0800);  // names are UTF-8
      out.u16(method);
      out.u16(kTime);
      out.u16(kDate);
      out.u32(crc);
      out.u32(static_cast<std::uint32_t>(body.size()));
      out.u32(static_cast<std::uint32_t>(e.data.size()));
      out.u16(static_cast<std::uint32_t>(e.name.size()));
    };
    w.u32(kLocal);
    w.u16(20);
    shared(w);
    w.u16(0);
    w.text(e.name);
    w.bytes(body);
    dir.u32(kCentral);
    dir.u16(20);
    dir.u16(20);
    shared(dir);
    // Covers the extra and comment lengths, the disk number and the internal attributes, all zero.
    dir.zeros(8);
    dir.u32(0);
    dir.u32(static_cast<std::uint32_t>(offset));
    dir.text(e.name);
  }
  const std::size_t dir_offset = w.size();
  w.bytes(dir.data());
  w.u32(kEnd);
  w.zeros(4);
  w.u16(static_cast<std::uint32_t>(entries.size()));
  w.u16(static_cast<std::uint32_t>(entries.size()));
  w.u32(static_cast<std::uint32_t>(dir.size()));
  w.u32(static_cast<std::uint32_t>(dir_offset));
  // With no comment the end record is the last 22 bytes, where read_zip looks first.
  w.u16(0);
  return w.take();
}

}  // namespace norvane::engines::hwp
