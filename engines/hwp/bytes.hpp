/*
 * Reads and builds little-endian binary data held in memory, and converts text between UTF-16 and
 * UTF-8. ByteReader walks a borrowed view with one position and one failure flag, which no method
 * clears once set. ByteWriter appends to a buffer it owns until take moves it out. Status carries
 * success or a message back to the caller.
 */
#pragma once
// Bounds-checked little-endian reading and writing. A read past the end returns zero and
// leaves the reader failed, so parsers check once at the end instead of at every field.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::engines::hwp {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  // Answers 0 after a failure, so later reads of one or more bytes fail too, even when data is
  // left.
  std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
  bool at_end() const { return pos_ >= data_.size(); }
  // The end itself is a valid position. A seek beyond it fails and leaves the position where it
  // was.
  void seek(std::size_t at) {
    if (at > data_.size())
      ok_ = false;
    else
      pos_ = at;
  }
  // Compared with what remains before adding, so a huge n cannot wrap pos_ + n round to a valid
  // place. At 8 of 10 bytes, skip(5) becomes seek(11) and fails.
  void skip(std::size_t n) { seek(n > remaining() ? data_.size() + 1 : pos_ + n); }
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
  std::uint64_t u64() { return take(8); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  // The result points into the original data, which must outlive it.
  ByteView bytes(std::size_t n) {
    if (n > remaining()) {
      ok_ = false;
      return {};
    }
    ByteView out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  // UTF-16 code units, as HWP stores its strings.
  std::u16string wchars(std::size_t count) {
    std::u16string out;
    if (count * 2 > remaining()) {
      ok_ = false;
      return out;
    }
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char16_t>(u16()));
    return out;
  }

 private:
  // The lowest byte comes first: 34 12 reads as 0x1234. On failure the position jumps to the end,
  // so a loop that waits for at_end stops.
  std::uint64_t take(std::size_t n) {
    if (n > remaining()) {
      ok_ = false;
      pos_ = data_.size();
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{data_[pos_ + i]} << (8 * i);
    pos_ += n;
    return value;
  }
  ByteView data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  void u8(std::uint32_t v) { out_.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
  void bytes(ByteView b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void wchars(std::u16string_view s) {
    for (char16_t c : s) u16(c);
  }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  // Overwrites four bytes already written, so at + 4 must not exceed size(). It suits a length
  // known only later: note size(), write a zero u32, then patch it.
  void patch_u32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::size_t size() const { return out_.size(); }
  Bytes& data() { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  void put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Bytes out_;
};

// Errors travel as values: the WebAssembly build has no exceptions.
struct Status {
  // An empty message means success, so fail needs a non-empty one.
  std::string error;
  bool ok() const { return error.empty(); }
  static Status fail(std::string message) { return Status{std::move(message)}; }
};

std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace norvane::engines::hwp
