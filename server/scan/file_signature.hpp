#pragma once
// Whether a file's first bytes are those of the drawing file type its row names.
#include <cstddef>
#include <string_view>

namespace norvane::server::scan {

// How many leading bytes `matches_file_type` looks at.
inline constexpr std::size_t kSignatureBytes = 1024;

// file_type: pdf, jpg, png, webp, ifc or dxf; any other type matches nothing.
bool matches_file_type(std::string_view head, std::string_view file_type);

}  // namespace norvane::server::scan
