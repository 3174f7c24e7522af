/*
 * Decodes UTF-8 strictly and uses the result to count characters, find hidden ones or fold text to
 * one line; separately it checks the syntax of an address and the scripts in it. decode is the
 * shared first step for counting, finding and folding, and each of them has its own answer for
 * invalid text: nullopt, true or an empty string. is_mailbox works on raw bytes and takes each
 * byte from 0x80 up as a letter, so it says nothing about whether the UTF-8 is valid.
 */
#include "auth/text_checks.hpp"

#include <unicode/uspoof.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

namespace norvane::server::auth {

namespace {

// Configured once; checks on a configured checker may run on many threads at once.
const USpoofChecker* script_checker() {
  // Initialised on the first call, under the language's guarantee that only one thread does it. If
  // the lambda throws, the next call tries again.
  static const std::unique_ptr<USpoofChecker, decltype(&uspoof_close)> checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<USpoofChecker, decltype(&uspoof_close)> made(uspoof_open(&status), uspoof_close);
    uspoof_setChecks(made.get(), USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_SCRIPT_CONFUSABLE, &status);
    uspoof_setRestrictionLevel(made.get(), USPOOF_HIGHLY_RESTRICTIVE);
    // ICU calls do nothing once status holds a failure, so one test here covers both opening and
    // uspoof_setChecks.
    if (U_FAILURE(status)) throw std::runtime_error("the script checker cannot start");
    return made;
  }();
  return checker.get();
}

bool part_mixes_scripts(std::string_view part) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t found = uspoof_checkUTF8(script_checker(), part.data(), static_cast<int32_t>(part.size()),
                                         nullptr, &status);
  // Text the checker cannot read is not an address anyone could be shown.
  return U_FAILURE(status) || found != 0;
}

// bytes is a view into the decoded text, so that text must outlive it.
struct CodePoint {
  char32_t value;
  std::string_view bytes;
};

// Decodes text into code points; false when it is not valid UTF-8.
bool decode(std::string_view text, std::vector<CodePoint>& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The leading bits give the length. A stray continuation byte (10xxxxxx) or a lead from 0xf8
    // up gets 0 and is refused.
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shifted mask drops the length bits. "김" is EA B9 80: 0xea & 0x0f is 0xa, then 0x2b9,
    // then 0xae40.
    char32_t point = length == 1 ? lead : lead & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) return false;
      point = (point << 6) | (next & 0x3f);
    }
    // The smallest value that needs each length. C0 AF decodes to 0x2f, below 0x80, so it is
    // refused as overlong; surrogates and values past 0x10ffff are refused too.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
      return false;
    out.push_back({point, text.substr(i, static_cast<std::size_t>(length))});
    i += static_cast<std::size_t>(length);
  }
  return true;
}

bool hidden(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::optional<std::size_t> code_point_count(std::string_view text) {
  std::vector<CodePoint> points;
  if (!decode(text, points)) return std::nullopt;
  return points.size();
}

bool has_hidden_characters(std::string_view text) {
  std::vector<CodePoint> points;
  // Text that cannot be decoded counts as hidden, so callers refuse it with the same test.
  if (!decode(text, points)) return true;
  for (const CodePoint& c : points)
    if (hidden(c.value)) return true;
  return false;
}

// The cast matters where char is signed: bytes from 0x80 up would otherwise compare as negative.
static bool beyond_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

static bool dot_separated(std::string_view text, std::size_t max_part,
                          bool (*allowed)(std::string_view part)) {
  for (std::size_t start = 0;;) {
    const auto dot = text.find('.', start);
    const auto part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // An empty part refuses leading, trailing and doubled dots: "a." leaves an empty part after
    // its dot. It also means allowed can use front and back freely.
    if (part.empty() || part.size() > max_part || !allowed(part)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_mailbox(std::string_view address) {
  // The last "@" splits the address; an earlier one lands in the local part, where it is not an
  // accepted character.
  const auto at = address.rfind('@');
  // Lengths are in bytes, not characters: one Hangul syllable uses three of the 64.
  if (at == std::string_view::npos || at == 0 || at > 64 || address.size() - at - 1 > 253) return false;
  const auto local = address.substr(0, at), domain = address.substr(at + 1);
  const bool local_ok = dot_separated(local, 64, [](std::string_view atom) {
    return std::all_of(atom.begin(), atom.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || beyond_ascii(c) ||
             std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
    });
  });
  const bool domain_ok = domain.find('.') != std::string_view::npos &&
                         dot_separated(domain, 63, [](std::string_view label) {
                           return label.front() != '-' && label.back() != '-' &&
                                  std::all_of(label.begin(), label.end(), [](char c) {
                                    return std::isalnum(static_cast<unsigned char>(c)) ||
                                           beyond_ascii(c) || c == '-';
                                  });
                         });
  return local_ok && domain_ok;
}

std::string one_line(std::string_view text, std::size_t max_code_points) {
  std::vector<CodePoint> points;
  if (!decode(text, points)) return {};
  std::string out;
  std::size_t kept = 0;
  bool space_pending = false;
  for (const CodePoint& c : points) {
    if (hidden(c.value) || c.value == ' ') {
      // A space is only noted here and written before the next visible character, so leading and
      // trailing runs vanish.
      space_pending = kept > 0;
      continue;
    }
    // Counts the pending space too: "ab cd" cut at 3 stops after "ab", since the space and "c"
    // would make 4, and no space is left at the end.
    if (kept + (space_pending ? 1 : 0) >= max_code_points) break;
    if (space_pending) {
      out.push_back(' ');
      ++kept;
      space_pending = false;
    }
    out.append(c.bytes);
    ++kept;
  }
  return out;
}

bool mixes_scripts(std::string_view address) {
  const auto at = address.rfind('@');
  if (at == std::string_view::npos) return part_mixes_scripts(address);
  // Parts are checked one by one, so a Latin local part before an all-Cyrillic domain is not taken
  // as a mixture.
  if (part_mixes_scripts(address.substr(0, at))) return true;
  for (std::string_view domain = address.substr(at + 1);;) {
    const auto dot = domain.find('.');
    if (part_mixes_scripts(domain.substr(0, dot))) return true;
    if (dot == std::string_view::npos) return false;
    domain.remove_prefix(dot + 1);
  }
}

}  // namespace norvane::server::auth
