/*
 * Checks an object name and reports the first problem found. Emptiness, total length and a leading
 * slash are tested up front; after that a single walk splits the name at slashes and decodes the
 * characters between them, so later problems surface in order of position.
 */
#include "storage/object_name.hpp"

#include <cstdint>

namespace norvane::server::storage {
namespace {

// Length of the UTF-8 sequence starting at text[i] (its code point in `code`), or 0 when it
// is malformed or overlong.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i, std::uint32_t& code) {
  // Plain char may be signed; without the cast, bytes from 0x80 up would turn negative and the
  // comparisons would go wrong.
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
  code = lead;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0)
    length = 2, code = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0)
    length = 3, code = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0)
    length = 4, code = lead & 0x07;
  else
    return 0;
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr std::uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  // The bytes C0 AF decode to 0x2F, a slash, but two bytes must encode at least 0x80, so this
  // longer spelling is refused. Surrogates and values past 0x10FFFF are refused too.
  if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::optional<std::string> object_name_problem(std::string_view name) {
  if (name.empty()) return "object name is empty";
  if (name.size() > kMaxObjectNameBytes) return "object name is too long";
  if (name.front() == '/') return "object name must not start with a slash";
  std::size_t segment_start = 0;
  for (std::size_t i = 0; i <= name.size();) {
    // The loop runs on to i == size() so that the last segment is checked like the others: "proj/"
    // ends in an empty one. Since i always stands at the start of a character, a '/' here is a
    // real separator.
    if (i == name.size() || name[i] == '/') {
      const std::string_view segment = name.substr(segment_start, i - segment_start);
      if (segment.empty()) return "object name has an empty segment";
      if (segment == "." || segment == "..") return "object name has a relative segment";
      if (segment.size() > kMaxSegmentBytes) return "object name segment is too long";
      segment_start = i + 1;
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = utf8_sequence_length(name, i, code);
    if (length == 0) return "object name is not valid UTF-8";
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return "object name has a control character";
    i += length;
  }
  return std::nullopt;
}

}  // namespace norvane::server::storage
