/*
 * Decides which content types and cache-control values may be stored, and which content types
 * count as active. The two acceptance checks test length and characters without changing the
 * value. A content type is cut at its semicolons and each piece must consist of token characters,
 * which leaves CR, LF and NUL no place in it. active_content_type compares a lower-case copy
 * without parameters.
 */
#include "storage/stored_headers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace norvane::server::storage {
namespace {

// The cast keeps a char above 0x7F from reaching isalnum as a negative number, which is undefined.
bool token_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), token_char);
}

// Strips spaces only: a tab, CR or LF at either end stays, and acceptable_content_type then
// refuses it.
std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string lower_media_type(std::string_view content_type) {
  std::string type(trim(content_type.substr(0, content_type.find(';'))));
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type;
}

}  // namespace

bool acceptable_content_type(std::string_view value) {
  if (value.size() > kMaxStoredHeaderValue) return false;
  const auto semicolon = value.find(';');
  const std::string_view media = trim(value.substr(0, semicolon));
  const auto slash = media.find('/');
  if (slash == std::string_view::npos || !is_token(media.substr(0, slash)) ||
      !is_token(media.substr(slash + 1)))
    return false;
  // A single trailing semicolon, as in "text/plain;", leaves rest empty and is accepted.
  std::string_view rest = semicolon == std::string_view::npos ? "" : value.substr(semicolon + 1);
  while (!rest.empty()) {
    const auto next = rest.find(';');
    const std::string_view parameter = trim(rest.substr(0, next));
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos || !is_token(parameter.substr(0, equals))) return false;
    std::string_view parameter_value = parameter.substr(equals + 1);
    // One surrounding pair of quotes is dropped, so "abc" is judged as abc; an empty quoted value
    // fails, as is_token refuses empty text.
    if (parameter_value.size() >= 2 && parameter_value.front() == '"' &&
        parameter_value.back() == '"')
      parameter_value = parameter_value.substr(1, parameter_value.size() - 2);
    if (!is_token(parameter_value)) return false;
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
  }
  return true;
}

bool acceptable_cache_control(std::string_view value) {
  return value.size() <= kMaxStoredHeaderValue &&
         std::all_of(value.begin(), value.end(), [](char c) {
           // Bytes from 0x80 up are refused along with control characters and DEL (0x7F).
           const auto byte = static_cast<unsigned char>(c);
           return byte >= 0x20 && byte < 0x7F;
         });
}

bool active_content_type(std::string_view content_type) {
  static constexpr std::array<std::string_view, 9> kActive = {
      "text/html",       "application/xhtml+xml",  "image/svg+xml",
      "text/xml",        "application/xml",        "text/javascript",
      "text/ecmascript", "application/javascript", "application/ecmascript"};
  const std::string type = lower_media_type(content_type);
  // The suffix tests reach XML types beyond the list, so application/rss+xml is active without an
  // entry of its own.
  return std::find(kActive.begin(), kActive.end(), type) != kActive.end() ||
         type.ends_with("+xml") || type.ends_with("/xml");
}

}  // namespace norvane::server::storage
