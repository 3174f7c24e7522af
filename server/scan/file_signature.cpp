#include "scan/file_signature.hpp"

#include <cctype>

namespace norvane::server::scan {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view skip_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return text.substr(at);
}

// A text DXF opens with group code 0 and "SECTION", or with a 999 comment first.
bool looks_like_dxf(std::string_view head) {
  constexpr std::string_view kBinary = "AutoCAD Binary DXF\r\n\x1a";
  if (starts_with(head, kBinary)) return true;
  std::string_view text = skip_space(head);
  if (starts_with(text, "999")) return true;
  if (!starts_with(text, "0")) return false;
  text.remove_prefix(1);
  if (text.empty() || (text[0] != '\r' && text[0] != '\n')) return false;
  return starts_with(skip_space(text), "SECTION");
}

}  // namespace

bool matches_file_type(std::string_view head, std::string_view file_type) {
  head = head.substr(0, kSignatureBytes);
  if (file_type == "pdf") {
    // Readers accept a header anywhere in the first kilobyte.
    return head.find("%PDF-") != std::string_view::npos;
  }
  if (file_type == "jpg") return starts_with(head, "\xFF\xD8\xFF");
  if (file_type == "png") return starts_with(head, "\x89PNG\r\n\x1a\n");
  if (file_type == "webp")
    return head.size() >= 12 && starts_with(head, "RIFF") && head.substr(8, 4) == "WEBP";
  if (file_type == "gif") return starts_with(head, "GIF87a") || starts_with(head, "GIF89a");
  // HEIF images (HEIC among them) open with an ISO media "ftyp" box.
  if (file_type == "heic" || file_type == "heif") return head.size() >= 12 && head.substr(4, 4) == "ftyp";
  if (file_type == "ifc") return starts_with(skip_space(head), "ISO-10303-21");
  // Office Open XML, HWPX: ZIP archives. Older Excel and HWP: compound files.
  if (file_type == "xlsx" || file_type == "docx" || file_type == "pptx" || file_type == "hwpx")
    return starts_with(head, "PK\x03\x04");
  if (file_type == "xls" || file_type == "hwp")
    return starts_with(head, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  if (file_type == "dxf") return looks_like_dxf(head);
  return false;
}

}  // namespace norvane::server::scan
