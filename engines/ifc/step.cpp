/*
 * Parses the text of a STEP file into a table of entities keyed by their instance number. readStep
 * runs a Reader, which checks the size and the opening keyword, skips header statements up to DATA
 * and then reads instances until ENDSEC. The parsing methods share one cursor, at_, and report
 * failure by returning false; run turns that into a message, either a specific one left in error_
 * or the byte where the cursor stopped. Nested values are read by list and value calling each
 * other under a depth limit.
 */
#include "step.hpp"

#include <cctype>
#include <cstdlib>

namespace norvane::ifc {
namespace {

class Reader {
 public:
  Reader(std::string_view text, const StepLimits& limits) : s_(text), limits_(limits) {}

  std::string run(StepFile& out) {
    if (s_.size() > limits_.maxBytes) return "IFC file too large";
    skipSpace();
    // Only the keyword is consumed; its semicolon goes with the first skipStatement below.
    if (!keyword("ISO-10303-21")) return "not an IFC file";
    // The header's entities are read like data ones and dropped; DATA starts the instances.
    while (true) {
      skipSpace();
      if (at_ >= s_.size()) return "damaged IFC file: no DATA section";
      if (keyword("DATA")) {
        skipSpace();
        if (at_ < s_.size() && s_[at_] == '(') {
          // A named DATA section of the second edition: its parameters go.
          Value ignored;
          if (!list(ignored, 0)) return failure();
          skipSpace();
        }
        if (!expect(';')) return failure();
        break;
      }
      if (!skipStatement()) return failure();
    }
    while (true) {
      skipSpace();
      if (at_ >= s_.size()) return "damaged IFC file: DATA section not closed";
      // Reading stops here, and whatever follows the section is not looked at.
      if (keyword("ENDSEC")) return {};
      // Checked before each further instance, so a file with exactly maxEntities still passes.
      if (out.entities.size() >= limits_.maxEntities) return "IFC file has too many entities";
      if (!instance(out)) return failure();
    }
  }

 private:
  std::string failure() const {
    if (!error_.empty()) return error_;
    return "damaged IFC file at byte " + std::to_string(at_);
  }

  // Comments count as white space. One that is never closed swallows the rest of the text, and the
  // caller then sees the end of the file.
  void skipSpace() {
    while (at_ < s_.size()) {
      char c = s_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at_;
      } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '*') {
        auto end = s_.find("*/", at_ + 2);
        at_ = end == std::string_view::npos ? s_.size() : end + 2;
      } else {
        break;
      }
    }
  }

  // Matches a whole word only, so DATA does not match the start of DATABASE. The cursor moves only
  // on a match, which lets run try one keyword after another.
  bool keyword(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    std::size_t after = at_ + word.size();
    if (after < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[after])) || s_[after] == '_' || s_[after] == '-')) return false;
    at_ = after;
    return true;
  }

  bool expect(char c) {
    skipSpace();
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }

  // Header statements: anything up to the next ';' outside strings.
  bool skipStatement() {
    while (at_ < s_.size()) {
      char c = s_[at_];
      if (c == '\'') {
        std::string ignored;
        // Strings are read as a unit, so a semicolon inside quotes does not end the statement.
        if (!string(ignored)) return false;
      } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '*') {
        skipSpace();
      } else {
        ++at_;
        if (c == ';') return true;
      }
    }
    return false;
  }

  bool instance(StepFile& out) {
    if (!expect('#')) return false;
    std::uint32_t id = 0;
    // Instance numbers start at 1, so #0 is refused.
    if (!digits(id) || id == 0) return false;
    if (!expect('=')) return false;
    skipSpace();
    Entity entity;
    if (at_ < s_.size() && s_[at_] == '(') {
      // A complex instance: kept by the name of its first part, with no attributes.
      Value parts;
      if (!list(parts, 0)) return false;
      entity.type = "";
    } else {
      entity.type = name();
      if (entity.type.empty()) return false;
      Value args;
      if (!list(args, 0)) return false;
      entity.args = std::move(args.items);
    }
    if (!expect(';')) return false;
    // emplace does not overwrite, so a second definition of an id is caught here and the whole
    // file is refused: references to it would be ambiguous.
    if (!out.entities.emplace(id, std::move(entity)).second) {
      error_ = "damaged IFC file: entity #" + std::to_string(id) + " defined twice";
      return false;
    }
    return true;
  }

  bool digits(std::uint32_t& value) {
    skipSpace();
    std::size_t start = at_;
    std::uint64_t n = 0;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) {
      n = n * 10 + static_cast<unsigned>(s_[at_] - '0');
      // Tested after every digit, so the 64-bit sum cannot wrap: 4294967295 is accepted and
      // 4294967296 fails.
      if (n > 0xFFFFFFFFu) return false;
      ++at_;
    }
    value = static_cast<std::uint32_t>(n);
    // False when there was no digit at all.
    return at_ > start;
  }

  // Names are put in upper case, so ifcWall and IFCWALL compare equal later. An empty result means
  // that no name stood here.
  std::string name() {
    skipSpace();
    std::size_t start = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_')) ++at_;
    std::string out(s_.substr(start, at_ - start));
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }

  // Reads up to the closing quote; the cursor must be on the opening one. A doubled quote stands
  // for one, so 'it''s' gives it's. Backslash sequences are kept as written.
  bool string(std::string& out) {
    ++at_;  // opening quote
    while (at_ < s_.size()) {
      char c = s_[at_++];
      if (c == '\'') {
        if (at_ < s_.size() && s_[at_] == '\'') {
          out.push_back('\'');
          ++at_;
          continue;
        }
        return true;
      }
      out.push_back(c);
    }
    return false;
  }

  // Reads a bracketed, comma-separated list. The depth test bounds the recursion through value, so
  // deeply nested input ends in an error instead of exhausting the stack.
  bool list(Value& out, std::size_t depth) {
    if (depth >= limits_.maxDepth) {
      error_ = "IFC file nests too deep";
      return false;
    }
    if (!expect('(')) return false;
    out.kind = Value::Kind::List;
    // Most lists are points and short attribute lists: grown once, not three times.
    out.items.reserve(4);
    skipSpace();
    if (at_ < s_.size() && s_[at_] == ')') {
      ++at_;
      return true;
    }
    while (true) {
      Value item;
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      skipSpace();
      if (at_ >= s_.size()) return false;
      if (s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (s_[at_] == ')') {
        ++at_;
        return true;
      }
      return false;
    }
  }

  // The first character decides the kind, as each one starts with a different sign. A bracketed
  // list keeps the depth it was given, because list already added one for the item.
  bool value(Value& out, std::size_t depth) {
    skipSpace();
    if (at_ >= s_.size()) return false;
    char c = s_[at_];
    if (c == '$') {
      ++at_;
      out.kind = Value::Kind::Null;
      return true;
    }
    if (c == '*') {
      ++at_;
      out.kind = Value::Kind::Derived;
      return true;
    }
    if (c == '#') {
      ++at_;
      out.kind = Value::Kind::Ref;
      return digits(out.ref);
    }
    if (c == '\'') {
      out.kind = Value::Kind::String;
      return string(out.text);
    }
    if (c == '"') {
      // Binary: kept as its hexadecimal text.
      std::size_t end = s_.find('"', at_ + 1);
      if (end == std::string_view::npos) return false;
      out.kind = Value::Kind::String;
      out.text = std::string(s_.substr(at_ + 1, end - at_ - 1));
      at_ = end + 1;
      return true;
    }
    if (c == '.') {
      std::size_t end = s_.find('.', at_ + 1);
      // The dots are not kept, so .T. becomes T. The cap of 255 characters stops a stray dot from
      // taking in a long stretch of the file.
      if (end == std::string_view::npos || end - at_ > 256) return false;
      out.kind = Value::Kind::Enum;
      out.text = std::string(s_.substr(at_ + 1, end - at_ - 1));
      at_ = end + 1;
      return true;
    }
    if (c == '(') return list(out, depth);
    if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) return number(out);
    // A type name with its arguments, such as IFCLABEL('x'): the name goes into text and the
    // bracketed values into items.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      out.kind = Value::Kind::Typed;
      out.text = name();
      Value inner;
      if (!list(inner, depth)) return false;
      out.items = std::move(inner.items);
      return true;
    }
    return false;
  }

  // Collects the characters a number may contain and leaves the conversion to strtod. A point or
  // an exponent makes it Real, so 12 is an Integer while 12. and 1E3 are Real.
  bool number(Value& out) {
    std::size_t start = at_;
    bool real = false;
    if (s_[at_] == '-' || s_[at_] == '+') ++at_;
    while (at_ < s_.size()) {
      char c = s_[at_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        ++at_;
      } else if (c == '.' || c == 'E' || c == 'e') {
        real = true;
        ++at_;
        // A sign is part of the number only directly after the exponent letter, as in 1.5E-3.
        if ((c == 'E' || c == 'e') && at_ < s_.size() && (s_[at_] == '-' || s_[at_] == '+')) ++at_;
      } else {
        break;
      }
    }
    if (at_ - start > 64) return false;
    // strtod needs a terminated string, which a view into the file is not, so the token is copied.
    std::string token(s_.substr(start, at_ - start));
    char* end = nullptr;
    out.number = std::strtod(token.c_str(), &end);
    // Nothing was converted, as with a lone sign.
    if (end == token.c_str()) return false;
    out.kind = real ? Value::Kind::Real : Value::Kind::Integer;
    return true;
  }

  std::string_view s_;
  const StepLimits& limits_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

// Parses into a local table and moves it to out only on success, so a damaged file leaves out as
// it was.
std::string readStep(std::string_view text, StepFile& out, const StepLimits& limits) {
  StepFile read;
  // About one instance a line of some 50 characters: one allocation of the table instead of many.
  read.entities.reserve(text.size() / 50);
  std::string error = Reader(text, limits).run(read);
  if (error.empty()) out = std::move(read);
  return error;
}

}  // namespace norvane::ifc
