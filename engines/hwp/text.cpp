/*
 * Converts text between UTF-16 and UTF-8 in both directions. Neither function reports an error: a
 * lone surrogate or a broken byte sequence becomes U+FFFD and the conversion goes on. The two
 * share no state.
 */
#include "bytes.hpp"

namespace norvane::engines::hwp {

// Sized first and written through a pointer: the WebAssembly build's library string appends
// are calls that are not inlined, one per byte.
std::string utf16_to_utf8(std::u16string_view text) {
  const auto pair_at = [&](std::size_t i) {
    return text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] < 0xE000;
  };
  // This pass must count just what the second one writes, since that one has no bounds check. A
  // lone surrogate counts as 3 bytes, the length of U+FFFD.
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (pair_at(i)) {
      size += 4;
      ++i;
    } else {
      size += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  std::string out(size, '\0');
  char* at = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (pair_at(i)) {
      // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *at++ = static_cast<char>(0xF0 | (c >> 18));
      *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for the result, as a code unit takes at least one byte and a surrogate pair comes from
  // four.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    std::uint32_t c = 0xFFFD;
    std::size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b >> 5) == 6) {
      n = 2, c = b & 0x1F;
    } else if ((b >> 4) == 14) {
      n = 3, c = b & 0x0F;
    } else if ((b >> 3) == 30) {
      n = 4, c = b & 0x07;
    }
    if (n > 1) {
      if (i + n > text.size()) {
        // A sequence cut off by the end loses its lead byte alone; E2 82 at the end gives two
        // U+FFFD.
        c = 0xFFFD, n = 1;
      } else {
        for (std::size_t k = 1; k < n; ++k) {
          const auto t = static_cast<std::uint8_t>(text[i + k]);
          if ((t >> 6) != 2) {
            // Resumes at the byte that broke the sequence, so E2 41 gives U+FFFD and then 'A'.
            c = 0xFFFD, n = k;
            break;
          }
          c = (c << 6) | (t & 0x3F);
        }
      }
    }
    i += n;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      // Four-byte forms can reach 0x1FFFFF, beyond the last code point.
      out.push_back(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return out;
}

}  // namespace norvane::engines::hwp
