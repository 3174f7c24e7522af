#pragma once
// The scan of files that clients write straight into storage: a drawing version's file
// (rewritten by the editor's save or the markup bake) must stay a PDF, a thumbnail a JPEG,
// and every other file of a known kind must be what its name says.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "scan/scanner.hpp"

namespace norvane::server::scan {

// The type a file stored under this name must be of no file matches.
inline constexpr std::string_view kNoKnownType = "none";

// "pdf" for a version's file, "jpg" for a thumbnail, the extension's type for record files,
// survey photos, report images and template parts; nothing for any other object.
std::optional<std::string_view> guarded_file_type(std::string_view bucket, std::string_view name);

// Why the received file may not be stored under that name, or nothing when it may.
std::optional<std::string> refuse_stored_write(const Scanner& scanner, std::string_view bucket,
                                               std::string_view name,
                                               const std::filesystem::path& file);

}  // namespace norvane::server::scan
