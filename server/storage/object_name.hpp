#pragma once
// Object names of a bucket: slash-separated segments chosen by clients. Files on disk are
// named by version id, never by object name; the name is still checked so that it stays a
// clean relative path for every client that turns it back into one.
#include <optional>
#include <string>
#include <string_view>

namespace norvane::server::storage {

constexpr std::size_t kMaxObjectNameBytes = 1024;
constexpr std::size_t kMaxSegmentBytes = 255;

// Why the name is refused, or nothing when it is acceptable.
std::optional<std::string> object_name_problem(std::string_view name);

}  // namespace norvane::server::storage
