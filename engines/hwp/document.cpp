/*
 * Picks the reader or writer for a document by its format. When the source it was read from is
 * still held, exports start from that source and the parsed sections are a view of it, which
 * reread_section renews after an edit. A document without a source is written from the model.
 */
#include <cstring>

#include "hwpx_nodes.hpp"

namespace norvane::engines::hwp {

std::optional<Document> read_document(ByteView file, std::string& error, const ReadLimits& limits) {
  static constexpr std::uint8_t kCompound[4] = {0xD0, 0xCF, 0x11, 0xE0};
  if (file.size() >= 4 && std::memcmp(file.data(), kCompound, 4) == 0)
    return read_hwp(file, error, limits);
  if (file.size() >= 4 && file[0] == 'P' && file[1] == 'K') return read_hwpx(file, error, limits);
  error = "not an HWP or HWPX document";
  return std::nullopt;
}

Bytes export_same_format(const Document& doc) {
  if (doc.hwp) return export_hwp_source(*doc.hwp);
  if (doc.hwpx) return export_hwpx_source(*doc.hwpx);
  return doc.format == Format::hwp ? write_hwp(doc, doc.compressed) : write_hwpx(doc);
}

bool reread_section(Document& doc, std::size_t section, std::string& error) {
  if (section >= doc.sections.size()) return false;
  // Parsed into a separate section first, so a failed parse leaves the old one in place.
  Section fresh;
  const ReadLimits limits;
  if (doc.hwp) {
    if (!parse_hwp_section(doc.hwp->sections[section], limits, fresh, error)) return false;
    doc.hwp->sections_dirty[section] = true;
  } else if (doc.hwpx) {
    const auto bins = hwpx_bin_ids(doc.hwpx->content);
    if (!parse_hwpx_section(doc.hwpx->sections[section], limits, bins, doc, fresh, error))
      return false;
    doc.hwpx->sections_dirty[section] = true;
  } else {
    // Without a source the model is the only copy, so there is nothing to reread.
    return true;
  }
  doc.sections[section] = std::move(fresh);
  return true;
}

std::string unmodelled_note(std::size_t controls, std::string_view format) {
  // One control gives "1 control that ...", two give "2 controls that ...".
  return std::to_string(controls) + (controls == 1 ? " control that " : " controls that ") +
         std::string(format) + " export does not model";
}

}  // namespace norvane::engines::hwp
