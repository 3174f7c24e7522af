// The model as an HWP 5.0 compound file, and the same-format export of an opened document.
#include "codec.hpp"
#include "hwp_payloads.hpp"
#include "hwpx_nodes.hpp"

namespace norvane::engines::hwp {

namespace {

constexpr char kSignature[] = "HWP Document File";

// Ids in the order of p.controls, without the "other" kind, since append_control writes no record
// for it. A table, an "other" and a picture give two ids, so the encoded text and the records
// after it agree.
std::vector<std::uint32_t> control_ids(const Para& p) {
  std::vector<std::uint32_t> ids;
  for (const Control& c : p.controls)
    if (c.kind != Control::Kind::other) ids.push_back(c.ctrl_id);
  return ids;
}

// Writes the control's header at `level` and its parts below it, parents ahead of children. Tables
// recurse through append_para_records, so a table inside a cell lands deeper without special
// handling.
void append_control(const Control& c, std::uint16_t level, std::vector<Record>& out) {
  const std::uint16_t child = level + 1;
  switch (c.kind) {
    case Control::Kind::section: {
      ByteWriter w;
      w.u32(kCtrlSection);
      w.zeros(32);
      out.push_back({tag::kCtrlHeader, level, w.take()});
      out.push_back({tag::kPageDef, child, encode_page_def(c.page)});
      return;
    }
    case Control::Kind::table: {
      out.push_back({tag::kCtrlHeader, level,
                     encode_object_header({kCtrlTable, 0, 0, 0, c.width, c.height})});
      out.push_back({tag::kTable, child, encode_table(c.table)});
      for (const Cell& cell : c.table.cells) {
        // The paragraphs follow the cell header at the same level, not below it, so the header has
        // to carry their count.
        out.push_back({tag::kListHeader, child, encode_cell_header(cell, cell.paras.size())});
        for (const Para& p : cell.paras) append_para_records(p, child, out);
      }
      return;
    }
    case Control::Kind::picture:
      // Pictures sit in the line like a character.
      out.push_back({tag::kCtrlHeader, level,
                     encode_object_header({kCtrlObject, 1, 0, 0, c.width, c.height})});
      out.push_back({tag::kShapeComponent, child, encode_shape_component(c.width, c.height)});
      out.push_back({tag::kShapePicture, static_cast<std::uint16_t>(child + 1),
                     encode_picture(c.picture.bin_id, c.width, c.height)});
      return;
    case Control::Kind::other:
      return;
  }
}

Bytes file_header(std::uint32_t version, std::uint32_t properties) {
  ByteWriter w;
  w.text(kSignature);
  // sizeof counts the closing NUL, so the signature is 17 characters and takes 15 zeros to fill 32
  // bytes. The two numbers bring the total to 40, and the last padding brings it to 256.
  w.zeros(32 - (sizeof kSignature - 1));
  w.u32(version);
  w.u32(properties);
  w.zeros(256 - 40);
  return w.take();
}

std::vector<Record> docinfo_records(const Document& doc) {
  std::vector<Record> out;
  ByteWriter props;
  props.u16(static_cast<std::uint32_t>(doc.sections.size()));
  for (int i = 0; i < 6; ++i) props.u16(1);
  props.zeros(12);
  out.push_back({tag::kDocumentProperties, 0, props.take()});
  std::vector<std::u16string> fonts = doc.fonts;
  // Keeps at least one face name per language, so face index 0 has a record to point at.
  if (fonts.empty()) fonts.push_back(u"함초롬바탕");
  ByteWriter ids;
  // These counts describe the records appended below, in the same order. With 2 bins and 3 fonts,
  // the list starts with 2 and then seven 3s, matched by 2 bin records and 21 face names. A record
  // added or dropped below needs its count changed here.
  ids.i32(static_cast<std::int32_t>(doc.bins.size()));
  for (int i = 0; i < 7; ++i) ids.i32(static_cast<std::int32_t>(fonts.size()));
  ids.i32(static_cast<std::int32_t>(doc.border_fills.size()));
  ids.i32(static_cast<std::int32_t>(doc.char_shapes.size()));
  ids.i32(1);
  ids.i32(0);
  ids.i32(0);
  ids.i32(static_cast<std::int32_t>(doc.para_shapes.size()));
  ids.i32(1);
  ids.zeros(12);
  out.push_back({tag::kIdMappings, 0, ids.take()});
  // Bin ids start at 1. write_hwp names the data streams with the same i + 1, which ties each
  // record to its stream.
  for (std::size_t i = 0; i < doc.bins.size(); ++i)
    out.push_back(
        {tag::kBinData, 1, encode_bin_data(static_cast<std::uint16_t>(i + 1), doc.bins[i].ext)});
  for (int lang = 0; lang < 7; ++lang)
    for (const std::u16string& f : fonts) {
      ByteWriter w;
      w.u8(0);
      w.u16(static_cast<std::uint32_t>(f.size()));
      w.wchars(f);
      out.push_back({tag::kFaceName, 1, w.take()});
    }
  for (const BorderFill& f : doc.border_fills)
    out.push_back({tag::kBorderFill, 1, encode_border_fill(f)});
  for (const CharShape& s : doc.char_shapes)
    out.push_back({tag::kCharShape, 1, encode_char_shape(s)});
  ByteWriter tab;
  tab.u32(0);
  tab.i32(0);
  out.push_back({tag::kTabDef, 1, tab.take()});
  for (const ParaShape& s : doc.para_shapes)
    out.push_back({tag::kParaShape, 1, encode_para_shape(s)});
  ByteWriter style;
  const std::u16string name = u"바탕글", english = u"Normal";
  style.u16(static_cast<std::uint32_t>(name.size()));
  style.wchars(name);
  style.u16(static_cast<std::uint32_t>(english.size()));
  style.wchars(english);
  style.u8(0);
  style.u8(0);
  style.u16(0x412);
  style.u16(0);
  style.u16(0);
  style.zeros(2);
  out.push_back({tag::kStyle, 1, style.take()});
  return out;
}

Bytes pack(const std::vector<Record>& recs, bool compressed) {
  Bytes plain = write_records(recs);
  return compressed ? deflate_raw(plain) : plain;
}

}  // namespace

void append_para_records(const Para& p, std::uint16_t level, std::vector<Record>& out) {
  const std::vector<std::uint32_t> ids = control_ids(p);
  const Bytes text = encode_text(ids, p.text);
  // Decoding the text just encoded gives the map from visible positions, which runs and line
  // segments use, to the raw positions the records need.
  const RawText raw = decode_text(text);
  auto raw_pos = [&](std::uint32_t visible) {
    // A position past the map goes to the last raw unit: with raw_length 14, that is 13.
    return visible < raw.raw_of_visible.size() ? raw.raw_of_visible[visible]
                                               : (visible == 0 ? 0 : raw.raw_length - 1);
  };
  ParaHeader h;
  h.chars = raw.raw_length;
  // One bit per kind of control present: bit 2 for a section, bit 11 for a table or picture. A
  // paragraph with both a section and a table gets 0x804.
  for (std::uint32_t id : ids) h.control_mask |= 1u << (id == kCtrlSection ? 2 : 11);
  h.para_shape = p.para_shape;
  h.style = p.style;
  h.breaks = p.page_break ? 0x04 : 0;
  // A paragraph without runs gets one default run, so the character shape record is not empty.
  std::vector<CharRun> runs = p.runs.empty() ? std::vector<CharRun>{CharRun{}} : p.runs;
  h.runs = static_cast<std::uint16_t>(runs.size());
  h.segs = static_cast<std::uint16_t>(p.segs.size());
  const std::uint16_t child = level + 1;
  out.push_back({tag::kParaHeader, level, encode_para_header(h)});
  if (raw.raw_length > 1) out.push_back({tag::kParaText, child, text});
  ByteWriter shapes;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The first run starts at raw 0 whatever its position, so controls ahead of the first visible
    // character are covered by a shape too.
    shapes.u32(i == 0 ? 0 : raw_pos(runs[i].pos));
    shapes.u32(runs[i].shape);
  }
  out.push_back({tag::kParaCharShape, child, shapes.take()});
  if (!p.segs.empty()) {
    std::vector<LineSeg> segs = p.segs;
    for (LineSeg& s : segs) s.text_start = s.text_start == 0 ? 0 : raw_pos(s.text_start);
    out.push_back({tag::kParaLineSeg, child, encode_line_segs(segs)});
  }
  // Controls come after the paragraph's own records and in the order of `ids`, which is how the
  // text was encoded.
  for (const Control& c : p.controls) append_control(c, child, out);
}

Bytes write_hwp(const Document& doc, bool compressed, std::vector<std::string>* left_out) {
  std::vector<CfbStream> streams;
  // The header stays uncompressed, and its property bit 0 tells how the other streams are packed.
  // Passing a different flag to pack would make them unreadable.
  streams.push_back({"FileHeader", file_header(0x05000300, compressed ? 1 : 0)});
  streams.push_back({"DocInfo", pack(docinfo_records(doc), compressed)});
  std::size_t others = 0;
  for (std::size_t s = 0; s < doc.sections.size(); ++s) {
    std::vector<Record> recs;
    for (const Para& p : doc.sections[s].paras) {
      append_para_records(p, 0, recs);
      for (const Control& c : p.controls) others += c.kind == Control::Kind::other;
    }
    streams.push_back({"BodyText/Section" + std::to_string(s), pack(recs, compressed)});
  }
  for (std::size_t i = 0; i < doc.bins.size(); ++i) {
    const BinItem& b = doc.bins[i];
    streams.push_back({bin_stream_name(static_cast<std::uint16_t>(i + 1), b.ext),
                       compressed ? deflate_raw(b.data) : b.data});
  }
  if (left_out && others) left_out->push_back(unmodelled_note(others, "HWP"));
  return write_compound_file(streams);
}

Bytes export_hwp_source(const HwpSource& src) {
  const bool compressed = src.properties & 1;
  // Starts from the streams as they were read and replaces just those marked dirty, so the rest
  // keep their original bytes.
  std::vector<CfbStream> streams = src.streams;
  for (CfbStream& s : streams) {
    if (s.path == "DocInfo" && src.docinfo_dirty) s.data = pack(src.docinfo, compressed);
    for (std::size_t n = 0; n < src.sections.size(); ++n)
      if (n < src.sections_dirty.size() && src.sections_dirty[n] &&
          s.path == "BodyText/Section" + std::to_string(n))
        s.data = pack(src.sections[n], compressed);
  }
  return write_compound_file(streams);
}

}  // namespace norvane::engines::hwp
