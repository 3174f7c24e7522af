/*
 * Writes a JsonValue tree as one fixed text, so that equal content gives equal bytes and therefore
 * an equal hash. append_value walks the tree recursively and appends to a single output string,
 * handing strings to append_string and numbers to format_number. Objects are written through a
 * sorted list of indices, which leaves the tree itself unchanged. summary_hash_exact_v1 digests
 * the finished text.
 */
#include "canonical_json.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "sha256.hpp"

namespace norvane::engines {
namespace {

// Shortest round-tripping digits and the decimal exponent n, where value = 0.d1d2... × 10^n.
void shortest_digits(double value, std::string& digits, int& point) {
  char buffer[40];
  // A precision of p prints p + 1 digits, and the first that reads back equal is the shortest. The
  // last try has 17 digits, which is enough for any finite double, so the buffer is right even
  // when the loop runs out.
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  // buffer is "d.ddde±xx"
  digits.clear();
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  // The printed exponent counts from after the first digit and point from before it, hence the 1:
  // 150 prints as 1.5e+02 and gives digits 15 with point 3.
  point = std::atoi(p + 1) + 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Takes a code point, not a UTF-16 unit, so surrogates must be joined or replaced first. For
// example 0xac00 becomes the bytes ea b0 80.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

// Escapes only the quote, the backslash and control characters below 0x20. Everything else,
// including the slash, is written as plain UTF-8, because a second spelling would change the hash.
void append_string(std::string& out, const std::u16string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'"':
        out += "\\\"";
        continue;
      case u'\\':
        out += "\\\\";
        continue;
      case u'\b':
        out += "\\b";
        continue;
      case u'\f':
        out += "\\f";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (unit < 0x20) {
      out += "\\u00";
      out.push_back(kHex[unit >> 4]);
      out.push_back(kHex[unit & 0xf]);
    } else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
               text[i + 1] <= 0xdfff) {
      // Joins a surrogate pair: d83d and de00 give 0x10000 + 0xf400 + 0x200 = 0x1f600.
      append_utf8(out, 0x10000 + ((std::uint32_t{unit} - 0xd800) << 10) +
                           (std::uint32_t{text[i + 1]} - 0xdc00));
      // The low half has been used and must not be met again as a lone surrogate.
      ++i;
    } else if (unit >= 0xd800 && unit <= 0xdfff) {
      append_utf8(out, 0xfffd);
    } else {
      append_utf8(out, unit);
    }
  }
  out.push_back('"');
}

void append_value(std::string& out, const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::null:
      out += "null";
      return;
    case JsonValue::Kind::boolean:
      out += value.boolean ? "true" : "false";
      return;
    case JsonValue::Kind::number:
      out += format_number(value.number);
      return;
    case JsonValue::Kind::string:
      append_string(out, value.string);
      return;
    case JsonValue::Kind::array:
      out.push_back('[');
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_value(out, value.items[i]);
      }
      out.push_back(']');
      return;
    case JsonValue::Kind::object: {
      // Keys and items are parallel arrays, so indices are sorted instead of the keys. The stable
      // sort keeps duplicate keys in the order they were added, and each of them is written.
      std::vector<std::size_t> order(value.keys.size());
      std::iota(order.begin(), order.end(), std::size_t{0});
      // u16string compares code unit by code unit, which is the order JavaScript sorts keys in.
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return value.keys[a] < value.keys[b]; });
      out.push_back('{');
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_string(out, value.keys[order[i]]);
        out.push_back(':');
        append_value(out, value.items[order[i]]);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string format_number(double value) {
  // Also catches -0, which compares equal to 0.
  if (value == 0) return "0";
  std::string out;
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  std::string digits;
  int n = 0;
  shortest_digits(value, digits, n);
  const int k = static_cast<int>(digits.size());
  // A whole number: 1500 has digits 15 and n = 4, so two zeros are added.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 12.5 has digits 125 and n = 2.
    out.append(digits, 0, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // A small fraction: 0.00015 has digits 15 and n = -3, so three zeros follow the point.
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    // Exponent form, with n - 1 because one digit stands before the point: 1e21 has n = 22 and
    // prints as 1e+21.
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

std::string canonical_json(const JsonValue& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string summary_hash_exact_v1(const JsonValue& value) {
  const std::string text = canonical_json(value);
  return sha256_hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace norvane::engines
