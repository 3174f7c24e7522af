/*
 * Reads JSON text into a JsonValue tree and offers small helpers for building such trees by hand.
 * The parser goes through the text once with a single position: parse_value looks at the next
 * character and hands over to the method for that kind, and arrays and objects call it again for
 * their children. Any failure returns false up the whole chain, and document turns it into an
 * empty optional. Strings are decoded from UTF-8 into UTF-16 units on the way in.
 */
#include "json.hpp"

#include <cctype>
#include <cstdlib>

namespace norvane::engines {
namespace {

// Bounds the recursion, so deeply nested input fails instead of using up the call stack. The
// outermost value has depth 0, so 513 nested arrays pass and one more is refused.
constexpr int kMaxDepth = 512;

// On success each parse method leaves pos_ just after what it consumed. After a failure, position
// and output may be half changed, which is fine because document drops both.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> document() {
    JsonValue value;
    if (!parse_value(value, 0)) return std::nullopt;
    skip_space();
    // Anything but white space after the value makes the whole text invalid.
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool parse_value(JsonValue& out, int depth) {
    if (depth > kMaxDepth) return false;
    skip_space();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') return parse_object(out, depth);
    if (c == '[') return parse_array(out, depth);
    if (c == '"') {
      out.kind = JsonValue::Kind::string;
      return parse_string(out.string);
    }
    if (c == 't' && literal("true")) {
      out.kind = JsonValue::Kind::boolean;
      out.boolean = true;
      return true;
    }
    // Leaves the boolean member alone, and null below leaves even the kind alone, so out must be a
    // freshly made value.
    if (c == 'f' && literal("false")) {
      out.kind = JsonValue::Kind::boolean;
      return true;
    }
    if (c == 'n' && literal("null")) return true;
    // Also takes misspelt words such as tru, which fail there because they do not start with a
    // digit.
    return parse_number(out);
  }

  bool parse_number(JsonValue& out) {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const std::size_t digits = pos_;
    // Collects any characters a number may contain without checking their order. strtod does that
    // below: for 1.2.3 it stops at the second point, the end does not match, and the text is
    // refused.
    while (pos_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' ||
            text_[pos_] == 'e' || text_[pos_] == 'E' || text_[pos_] == '+' || text_[pos_] == '-')) {
      ++pos_;
    }
    if (pos_ == digits) return false;
    // strtod needs a terminated string, which a view into the text is not.
    const std::string number(text_.substr(start, pos_ - start));
    char* end = nullptr;
    out.kind = JsonValue::Kind::number;
    out.number = std::strtod(number.c_str(), &end);
    return end == number.c_str() + number.size();
  }

  // Reads exactly four hex digits in either case, most significant first, so 00e9 gives 0xe9.
  bool hex4(std::uint32_t& unit) {
    if (pos_ + 4 > text_.size()) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      unit <<= 4;
      if (h >= '0' && h <= '9')
        unit |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        unit |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        unit |= static_cast<std::uint32_t>(h - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  // Decodes one UTF-8 sequence into UTF-16 code units.
  bool utf8_char(std::u16string& out) {
    const auto lead = static_cast<unsigned char>(text_[pos_++]);
    int extra = 0;
    std::uint32_t code = 0;
    // The lead byte tells how many bytes follow and holds the top bits. For ea b0 80 the code goes
    // from 0xa to 0x2b0 to 0xac00.
    if (lead < 0x80)
      code = lead;
    else if ((lead & 0xe0) == 0xc0)
      extra = 1, code = lead & 0x1f;
    else if ((lead & 0xf0) == 0xe0)
      extra = 2, code = lead & 0x0f;
    else if ((lead & 0xf8) == 0xf0)
      extra = 3, code = lead & 0x07;
    else
      return false;
    for (int i = 0; i < extra; ++i) {
      if (pos_ >= text_.size()) return false;
      const auto next = static_cast<unsigned char>(text_[pos_++]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // Beyond 16 bits a surrogate pair is needed: 0x1f600 less 0x10000 is 0xf600, which splits into
    // d83d and de00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    return true;
  }

  // The caller has already seen the opening quote. Text that ends before the closing quote is a
  // failure.
  bool parse_string(std::u16string& out) {
    ++pos_;  // opening quote
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      // JSON requires control characters inside strings to be escaped.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        if (!utf8_char(out)) return false;
        continue;
      }
      if (++pos_ >= text_.size()) return false;
      const char escape = text_[pos_++];
      switch (escape) {
        case '"':
          out.push_back(u'"');
          break;
        case '\\':
          out.push_back(u'\\');
          break;
        case '/':
          out.push_back(u'/');
          break;
        case 'b':
          out.push_back(u'\b');
          break;
        case 'f':
          out.push_back(u'\f');
          break;
        case 'n':
          out.push_back(u'\n');
          break;
        case 'r':
          out.push_back(u'\r');
          break;
        case 't':
          out.push_back(u'\t');
          break;
        case 'u': {
          std::uint32_t unit = 0;
          if (!hex4(unit)) return false;
          // Stored as a single unit without checking for surrogates. Two escapes in a row form a
          // pair by themselves, and a lone half is kept for the writer to deal with.
          out.push_back(static_cast<char16_t>(unit));
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool parse_array(JsonValue& out, int depth) {
    ++pos_;
    out.kind = JsonValue::Kind::array;
    skip_space();
    // The empty array is handled only here, so in [1,] the bracket after the comma is parsed as a
    // value and fails.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      JsonValue item;
      if (!parse_value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      skip_space();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      if (text_[pos_++] != ',') return false;
    }
  }

  bool parse_object(JsonValue& out, int depth) {
    ++pos_;
    out.kind = JsonValue::Kind::object;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_space();
      // A key is required at the start and after each comma, so a trailing comma is refused.
      if (pos_ >= text_.size() || text_[pos_] != '"') return false;
      std::u16string key;
      if (!parse_string(key)) return false;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_++] != ':') return false;
      JsonValue value;
      if (!parse_value(value, depth + 1)) return false;
      // Pushed together so that a key and its value share an index. Duplicate keys are kept.
      out.keys.push_back(std::move(key));
      out.items.push_back(std::move(value));
      skip_space();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      if (text_[pos_++] != ',') return false;
    }
  }

  // A view, so the text must outlive the parser; parse_json uses the parser only within one
  // expression.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

JsonValue JsonValue::of_number(double value) {
  JsonValue v;
  v.kind = Kind::number;
  v.number = value;
  return v;
}

JsonValue JsonValue::of_string(std::u16string_view value) {
  JsonValue v;
  v.kind = Kind::string;
  v.string = value;
  return v;
}

JsonValue JsonValue::of_object() {
  JsonValue v;
  v.kind = Kind::object;
  return v;
}

// Appends without looking for an equal key, so setting a key twice leaves two members. Returns the
// object itself to allow chained calls.
JsonValue& JsonValue::set(std::u16string_view key, JsonValue value) {
  keys.emplace_back(key);
  items.push_back(std::move(value));
  return *this;
}

std::optional<JsonValue> parse_json(std::string_view text) { return Parser(text).document(); }

// Turns each byte into one unit without decoding, so it is right only for ASCII.
std::u16string utf16_from_ascii(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace norvane::engines
