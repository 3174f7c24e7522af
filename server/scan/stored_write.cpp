/*
 * Works out from an object's bucket and name which type its bytes must have, and has the scanner
 * hold the received file to it. The name patterns are tried in turn and the first match decides.
 * No type means no objection and no scan; any verdict but clean becomes the text of a refusal.
 * Each pattern is compiled once, on first use.
 */
#include "scan/stored_write.hpp"

#include <cctype>
#include <regex>

namespace norvane::server::scan {
namespace {

const std::regex& sheet_file_name() {
  static const std::regex pattern(
      "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}/"
      "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}__v[0-9]+\\.pdf");
  return pattern;
}

const std::regex& thumbnail_name() {
  static const std::regex pattern(
      "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}/thumb_"
      "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\.jpg");
  return pattern;
}

// Project documents and the attachments of issues, RFIs and submittals: their extension
// names their type.
const std::regex& record_file_name() {
  // Group 4 is the extension; groups 1 to 3 are the prefix, the record kind and "_inline".
  static const std::regex pattern(
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/"
      "(doc_|(issue|rfi|submittal)_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}__)"
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(_inline)?\\.([a-z0-9]{1,8})");
  return pattern;
}

// Survey photos, report images and template parts: their extension names their type, and
// one that names no type we know of is refused.
const std::regex& report_or_survey_file_name() {
  // Group 3 is the extension. The stem may contain dots, so "survey_a.b__1-2__x.heic" yields
  // "heic".
  static const std::regex pattern(
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/"
      "(survey_[^/]+|(rptimg|tplpart)_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}__[^/]+)"
      "\\.([A-Za-z0-9]{1,8})");
  return pattern;
}

// Returns views of string literals, not of the argument, so the result outlives the temporary that
// lowercase() makes. "jpeg" becomes "jpg", the only spelling matches_file_type knows.
std::optional<std::string_view> type_of_extension(std::string_view extension) {
  for (std::string_view type : {"pdf", "jpg", "png", "webp", "gif", "heic", "heif", "xlsx", "xls",
                                "docx", "pptx", "hwpx", "hwp", "ifc", "dxf"})
    if (extension == type) return type;
  if (extension == "jpeg") return "jpg";
  return std::nullopt;
}

std::string lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<std::string_view> guarded_file_type(std::string_view bucket, std::string_view name) {
  if (bucket != "drawings") return std::nullopt;
  if (std::regex_match(name.begin(), name.end(), sheet_file_name())) return "pdf";
  if (std::regex_match(name.begin(), name.end(), thumbnail_name())) return "jpg";
  // Holds iterators into name. The extension groups match at least one character, so taking the
  // address of their first one is valid.
  std::match_results<std::string_view::const_iterator> parts;
  if (std::regex_match(name.begin(), name.end(), parts, record_file_name()))
    return type_of_extension(std::string_view(&*parts[4].first, parts[4].length()));
  // Here an unknown extension such as "html" gives "none" and thus a refusal, where a record file
  // would get no type at all.
  if (std::regex_match(name.begin(), name.end(), parts, report_or_survey_file_name()))
    return type_of_extension(lowercase(std::string_view(&*parts[3].first, parts[3].length())))
        .value_or(kNoKnownType);
  return std::nullopt;
}

std::optional<std::string> refuse_stored_write(const Scanner& scanner, std::string_view bucket,
                                               std::string_view name,
                                               const std::filesystem::path& file) {
  const auto type = guarded_file_type(bucket, name);
  if (!type) return std::nullopt;
  const ScanResult result = scanner.scan(file, *type);
  if (result.verdict == Verdict::clean) return std::nullopt;
  return "The file did not pass the upload scan (" + std::string(verdict_name(result.verdict)) +
         ")";
}

}  // namespace norvane::server::scan
