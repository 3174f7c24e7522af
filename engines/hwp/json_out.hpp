#pragma once
// JSON written as it goes, for the layouts the C interface hands out: members in the order
// written, numbers to two decimals (page pixels need no more). Bytes go straight into a
// buffer that grows by doubling: the WebAssembly build's library string appends are calls
// that are not inlined, one per character.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace norvane::engines::hwp {

class JsonOut {
 public:
  JsonOut& begin_object() { return open('{'); }
  JsonOut& end_object() { return close('}'); }
  JsonOut& begin_array() { return open('['); }
  JsonOut& end_array() { return close(']'); }
  JsonOut& key(std::string_view name) {
    separate();
    string(name);
    put(':');
    comma_ = false;
    return *this;
  }
  JsonOut& value(std::string_view utf8) {
    separate();
    string(utf8);
    return *this;
  }
  // Document text: every unit past ASCII as a \u escape, so the page takes the layout in as
  // one-byte text instead of decoding UTF-8 (the slow part of reading it); a lone surrogate
  // half becomes U+FFFD, as in utf16_to_utf8.
  JsonOut& value(std::u16string_view text) {
    separate();
    char* at = room(text.size() * 6 + 2);
    *at++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c < 0x80) {
        at = ascii(at, static_cast<char>(c));
      } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                 text[i + 1] < 0xE000) {
        at = unit(unit(at, c), text[++i]);
      } else {
        at = unit(at, c >= 0xD800 && c < 0xE000 ? char16_t{0xFFFD} : c);
      }
    }
    *at++ = '"';
    used_ = static_cast<std::size_t>(at - out_.data());
    return *this;
  }
  JsonOut& value(bool b) {
    separate();
    put(b ? std::string_view("true") : std::string_view("false"));
    return *this;
  }
  JsonOut& value(std::int64_t n) {
    separate();
    integer(n);
    return *this;
  }
  JsonOut& value(double v) {
    separate();
    const std::int64_t hundredths = std::llround(v * 100);
    const std::int64_t whole = hundredths / 100, frac = std::llabs(hundredths % 100);
    if (hundredths < 0 && whole == 0) put('-');
    integer(whole);
    if (frac) {
      char* at = room(3);
      *at++ = '.';
      *at++ = static_cast<char>('0' + frac / 10);
      if (frac % 10) *at++ = static_cast<char>('0' + frac % 10);
      used_ = static_cast<std::size_t>(at - out_.data());
    }
    return *this;
  }
  template <class T>
  JsonOut& field(std::string_view name, T v) {
    return key(name).value(v);
  }
  std::string take() {
    out_.resize(used_);
    used_ = 0;
    return std::move(out_);
  }

 private:
  // Space for `n` more bytes at the end of what is written.
  char* room(std::size_t n) {
    if (used_ + n > out_.size()) out_.resize(std::max(out_.size() * 2, used_ + n + 256));
    return out_.data() + used_;
  }
  void put(char c) {
    *room(1) = c;
    ++used_;
  }
  void put(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    used_ += s.size();
  }
  void integer(std::int64_t n) {
    char* at = room(20);
    used_ = static_cast<std::size_t>(std::to_chars(at, at + 20, n).ptr - out_.data());
  }
  JsonOut& open(char c) {
    separate();
    put(c);
    comma_ = false;
    return *this;
  }
  JsonOut& close(char c) {
    put(c);
    comma_ = true;
    return *this;
  }
  void separate() {
    if (comma_) put(',');
    comma_ = true;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  static char* unit(char* at, char16_t c) {
    std::memcpy(at, "\\u", 2);
    at[2] = kHex[c >> 12];
    at[3] = kHex[(c >> 8) & 15];
    at[4] = kHex[(c >> 4) & 15];
    at[5] = kHex[c & 15];
    return at + 6;
  }
  static char* ascii(char* at, char c) {
    if (c == '"' || c == '\\') {
      *at++ = '\\';
      *at++ = c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      at = unit(at, static_cast<char16_t>(c));
    } else {
      *at++ = c;
    }
    return at;
  }
  void string(std::string_view s) {
    // Six bytes per input byte at most (\u00XX), and the two quotes.
    char* at = room(s.size() * 6 + 2);
    *at++ = '"';
    for (char c : s) at = ascii(at, c);
    *at++ = '"';
    used_ = static_cast<std::size_t>(at - out_.data());
  }
  std::string out_;
  std::size_t used_ = 0;
  bool comma_ = false;
};

}  // namespace norvane::engines::hwp
