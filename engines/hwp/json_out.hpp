#pragma once
// JSON written as it goes, for the layouts the C interface hands out: members in the order
// written, numbers to two decimals (page pixels need no more).
#include <cmath>
#include <cstdint>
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
    out_ += ':';
    comma_ = false;
    return *this;
  }
  JsonOut& value(std::string_view utf8) {
    separate();
    string(utf8);
    return *this;
  }
  JsonOut& value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
  }
  JsonOut& value(std::int64_t n) {
    separate();
    out_ += std::to_string(n);
    return *this;
  }
  JsonOut& value(double v) {
    separate();
    const std::int64_t hundredths = std::llround(v * 100);
    const std::int64_t whole = hundredths / 100, frac = std::llabs(hundredths % 100);
    if (hundredths < 0 && whole == 0) out_ += '-';
    out_ += std::to_string(whole);
    if (frac) {
      out_ += '.';
      out_ += static_cast<char>('0' + frac / 10);
      if (frac % 10) out_ += static_cast<char>('0' + frac % 10);
    }
    return *this;
  }
  template <class T>
  JsonOut& field(std::string_view name, T v) {
    return key(name).value(v);
  }
  std::string take() { return std::move(out_); }

 private:
  JsonOut& open(char c) {
    separate();
    out_ += c;
    comma_ = false;
    return *this;
  }
  JsonOut& close(char c) {
    out_ += c;
    comma_ = true;
    return *this;
  }
  void separate() {
    if (comma_) out_ += ',';
    comma_ = true;
  }
  void string(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (u < 0x20) {
        out_ += "\\u00";
        out_ += kHex[u >> 4];
        out_ += kHex[u & 15];
      } else {
        out_ += c;
      }
    }
    out_ += '"';
  }
  std::string out_;
  bool comma_ = false;
};

}  // namespace norvane::engines::hwp
