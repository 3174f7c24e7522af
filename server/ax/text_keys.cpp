/*
 * Finds keys in lines of text despite stray spaces, and closes up the spaces inside floor words.
 * text_after tries match_end at each position of the line, and has_key is the same search with the
 * text thrown away.
 */
#include "ax/text_keys.hpp"

#include <cctype>

namespace norvane::server::ax {

namespace {

// Where key ends in line when it starts at start, skipping spaces in line; npos if it does not.
std::size_t match_end(std::string_view line, std::size_t start, std::string_view key) {
  std::size_t i = start;
  for (char k : key) {
    while (i < line.size() && line[i] == ' ') ++i;
    // Only the line is upper-cased, so a key must be written in capitals, and without spaces, to
    // match.
    if (i >= line.size() || std::toupper(static_cast<unsigned char>(line[i])) != static_cast<unsigned char>(k)) return std::string_view::npos;
    ++i;
  }
  return i;
}

}  // namespace

std::string upper_ascii(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> text_after(std::string_view line, Keys keys) {
  // The order of the keys decides before the position in the line, so a longer key belongs ahead
  // of one it contains.
  for (auto key : keys)
    for (std::size_t start = 0; start < line.size(); ++start) {
      auto end = match_end(line, start, key);
      if (end == std::string_view::npos) continue;
      auto rest = line.substr(end);
      auto first = rest.find_first_not_of(" :.");
      // A key with nothing after it gives an empty string, not nullopt, so has_key still finds it.
      return first == std::string_view::npos ? std::string() : std::string(rest.substr(first));
    }
  return std::nullopt;
}

bool has_key(std::string_view line, Keys keys) { return text_after(line, keys).has_value(); }

std::string rejoin_floor_words(const std::string& text) {
  static const std::string floor = "층", basement = "지하", above = "지상";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && !out.empty()) {
      std::size_t next = text.find_first_not_of(' ', i);
      bool digit_before = std::isdigit(static_cast<unsigned char>(out.back()));
      bool digit_after = next != std::string::npos && std::isdigit(static_cast<unsigned char>(text[next]));
      bool floor_after = next != std::string::npos && text.compare(next, floor.size(), floor) == 0;
      bool prefix_before = out.ends_with(basement) || out.ends_with(above);
      if ((digit_before && floor_after) || (prefix_before && digit_after)) {
        // Lands on the last space of the gap, and the loop's ++i moves on to the digit or "층"
        // after it.
        i = next - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace norvane::server::ax
