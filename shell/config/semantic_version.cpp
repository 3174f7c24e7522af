/*
 * Validates a version string from its end towards its front: the build part is checked and cut
 * off, then the prerelease part is checked, and what remains must be exactly three numbers.
 */
#include "config/semantic_version.hpp"

namespace norvane::shell {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "0" and "10" pass; "01" and an empty text do not.
bool is_number(std::string_view text) {
  return is_digits(text) && (text.size() == 1 || text.front() != '0');
}

bool is_identifier(std::string_view text) {
  constexpr std::string_view kAllowed =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-";
  return !text.empty() && text.find_first_not_of(kAllowed) == std::string_view::npos;
}

// Dot-separated identifiers, each passing `valid`.
template <typename Valid>
bool each_part(std::string_view text, Valid valid, int count = -1) {
  int parts = 0;
  for (;;) {
    const auto dot = text.find('.');
    // Without a dot, substr takes all that is left. An empty text or a trailing dot gives an empty
    // part, which the predicates refuse.
    if (!valid(text.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return count < 0 || parts == count;
}

}  // namespace

bool is_semantic_version(std::string_view text) {
  const auto plus = text.find('+');
  if (plus != std::string_view::npos && !each_part(text.substr(plus + 1), is_identifier))
    return false;
  // The build part goes first because it may contain dashes: "1.0.0+a-b" has no prerelease.
  text = text.substr(0, plus);
  const auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    // A numeric prerelease identifier has no leading zeros; others are plain identifiers.
    const auto prerelease = [](std::string_view part) {
      return is_identifier(part) && (!is_digits(part) || is_number(part));
    };
    if (!each_part(text.substr(dash + 1), prerelease)) return false;
  }
  return each_part(text.substr(0, dash), is_number, 3);
}

}  // namespace norvane::shell
