#include "records.hpp"

namespace norvane::engines::hwp {

std::optional<std::vector<Record>> parse_records(ByteView stream, std::string& error,
                                                 std::size_t max_records, std::size_t max_level) {
  std::vector<Record> out;
  ByteReader r(stream);
  while (!r.at_end()) {
    const std::uint32_t header = r.u32();
    Record rec;
    rec.tag = header & 0x3FF;
    rec.level = (header >> 10) & 0x3FF;
    std::uint32_t size = header >> 20;
    if (size == 0xFFF) size = r.u32();
    ByteView body = r.bytes(size);
    if (!r.ok()) {
      error = "record runs past the end of its stream";
      return std::nullopt;
    }
    const std::size_t deepest = out.empty() ? 0 : out.back().level + 1u;
    if (rec.level > deepest || rec.level > max_level) {
      error = "records nest too deep";
      return std::nullopt;
    }
    if (out.size() >= max_records) {
      error = "stream has too many records";
      return std::nullopt;
    }
    rec.payload.assign(body.begin(), body.end());
    out.push_back(std::move(rec));
  }
  return out;
}

Bytes write_records(const std::vector<Record>& records) {
  ByteWriter w;
  for (const Record& rec : records) {
    const std::size_t size = rec.payload.size();
    const std::uint32_t head = rec.tag | (std::uint32_t{rec.level} << 10);
    if (size >= 0xFFF) {
      w.u32(head | (0xFFFu << 20));
      w.u32(static_cast<std::uint32_t>(size));
    } else {
      w.u32(head | (static_cast<std::uint32_t>(size) << 20));
    }
    w.bytes(rec.payload);
  }
  return w.take();
}

std::size_t subtree_end(const std::vector<Record>& records, std::size_t at) {
  std::size_t end = at + 1;
  while (end < records.size() && records[end].level > records[at].level) ++end;
  return end;
}

}  // namespace norvane::engines::hwp
