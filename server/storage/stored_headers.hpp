#pragma once
// Header values an upload stores and every download repeats: they must be plain values, or a
// stored CR LF becomes header lines of someone else's answer.
#include <string_view>

namespace norvane::server::storage {

// The longest content type or cache-control value stored with an object.
constexpr std::size_t kMaxStoredHeaderValue = 255;

// "type/subtype" with optional "; name=value" parameters, in token characters only.
bool acceptable_content_type(std::string_view value);
// Printable text without control characters.
bool acceptable_cache_control(std::string_view value);
// Types a browser would run as a page or script on the backend's origin (HTML, SVG, XML,
// scripts): downloads of these are attachments, never rendered in place.
bool active_content_type(std::string_view content_type);

}  // namespace norvane::server::storage
