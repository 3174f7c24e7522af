// HWP 5.0 into the model: FileHeader, DocInfo, BodyText sections and BinData.
#include <algorithm>
#include <cstring>

#include "codec.hpp"
#include "hwp_payloads.hpp"

namespace norvane::engines::hwp {

namespace {

constexpr char kSignature[] = "HWP Document File";

class Inflater {
 public:
  Inflater(const ReadLimits& limits, std::string& error) : limits_(limits), error_(error) {}
  bool run(ByteView in, Bytes& out) {
    const std::size_t left = limits_.max_file_bytes - std::min(total_, limits_.max_file_bytes);
    if (!inflate_raw(in, std::min(limits_.max_stream_bytes, left), out, error_)) return false;
    total_ += out.size();
    return true;
  }

 private:
  const ReadLimits& limits_;
  std::string& error_;
  std::size_t total_ = 0;
};

class SectionParser {
 public:
  SectionParser(const std::vector<Record>& recs, const ReadLimits& limits, std::string& error)
      : recs_(recs), limits_(limits), error_(error) {}

  // Paragraphs at `level` in [begin, end), at most `count` of them when count >= 0.
  bool paras(std::size_t begin, std::size_t end, std::uint16_t level, int count, std::size_t depth,
             std::vector<Para>& out, std::size_t* stopped_at = nullptr) {
    std::size_t i = begin;
    while (i < end && count != 0) {
      if (recs_[i].level != level || recs_[i].tag != tag::kParaHeader) break;
      const std::size_t stop = subtree_end(recs_, i);
      Para p;
      if (!para(i, std::min(stop, end), depth, p)) return false;
      out.push_back(std::move(p));
      i = std::min(stop, end);
      if (count > 0) --count;
    }
    if (stopped_at) *stopped_at = i;
    return true;
  }

  PageDef page;
  bool page_seen = false;

 private:
  bool para(std::size_t at, std::size_t end, std::size_t depth, Para& p) {
    const ParaHeader h = decode_para_header(recs_[at].payload);
    p.para_shape = h.para_shape;
    p.style = h.style;
    p.page_break = h.breaks & 0x04;
    RawText text;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> raw_runs;
    for (std::size_t i = at + 1; i < end; i = subtree_end(recs_, i)) {
      const Record& r = recs_[i];
      if (r.level != recs_[at].level + 1) continue;
      if (r.tag == tag::kParaText) {
        text = decode_text(r.payload);
      } else if (r.tag == tag::kParaCharShape) {
        ByteReader b(r.payload);
        while (b.remaining() >= 8) {
          const std::uint32_t pos = b.u32();
          raw_runs.emplace_back(pos, b.u32());
        }
      } else if (r.tag == tag::kParaLineSeg) {
        p.segs = decode_line_segs(r.payload);
      } else if (r.tag == tag::kCtrlHeader) {
        Control c;
        if (!control(i, subtree_end(recs_, i), depth, c)) return false;
        p.controls.push_back(std::move(c));
      }
    }
    p.text = text.visible;
    for (auto [pos, shape] : raw_runs) {
      const std::uint32_t v = visible_of_raw(text, pos);
      if (!p.runs.empty() && p.runs.back().pos == v)
        p.runs.back().shape = shape;
      else
        p.runs.push_back({v, shape});
    }
    for (LineSeg& s : p.segs) s.text_start = visible_of_raw(text, s.text_start);
    return true;
  }

  bool control(std::size_t at, std::size_t end, std::size_t depth, Control& c) {
    ByteReader r(recs_[at].payload);
    c.ctrl_id = r.u32();
    const std::uint16_t child = recs_[at].level + 1;
    if (c.ctrl_id == kCtrlSection) {
      c.kind = Control::Kind::section;
      for (std::size_t i = at + 1; i < end; ++i)
        if (recs_[i].tag == tag::kPageDef && recs_[i].level == child)
          c.page = decode_page_def(recs_[i].payload);
      if (!page_seen) page = c.page;
      page_seen = true;
      return true;
    }
    if (c.ctrl_id != kCtrlTable && c.ctrl_id != kCtrlObject) return true;
    const ObjectHeader h = decode_object_header(recs_[at].payload);
    c.width = h.width;
    c.height = h.height;
    if (c.ctrl_id == kCtrlObject) {
      for (std::size_t i = at + 1; i < end; ++i)
        if (recs_[i].tag == tag::kShapePicture) {
          c.kind = Control::Kind::picture;
          c.picture.bin_id = decode_picture_bin(recs_[i].payload);
        }
      return true;
    }
    if (depth >= limits_.max_table_depth) {
      error_ = "tables nest too deep";
      return false;
    }
    c.kind = Control::Kind::table;
    std::size_t i = at + 1;
    while (i < end) {
      const Record& rec = recs_[i];
      if (rec.level == child && rec.tag == tag::kTable) {
        decode_table(rec.payload, c.table);
        ++i;
      } else if (rec.level == child && rec.tag == tag::kListHeader) {
        CellHeader ch = decode_cell_header(rec.payload);
        if (!paras(i + 1, end, child, std::max<int>(ch.paras, 0), depth + 1, ch.cell.paras, &i))
          return false;
        c.table.cells.push_back(std::move(ch.cell));
      } else {
        i = subtree_end(recs_, i);
      }
    }
    return true;
  }

  const std::vector<Record>& recs_;
  const ReadLimits& limits_;
  std::string& error_;
};

bool read_docinfo(const std::vector<Record>& recs, Document& doc) {
  doc.char_shapes.clear();
  doc.para_shapes.clear();
  doc.border_fills.clear();
  std::int32_t hangul_fonts = -1;
  for (const Record& r : recs) {
    switch (r.tag) {
      case tag::kIdMappings: {
        ByteReader b(r.payload);
        b.u32();
        hangul_fonts = b.i32();
        break;
      }
      case tag::kFaceName:
        if (hangul_fonts < 0 || static_cast<std::int32_t>(doc.fonts.size()) < hangul_fonts) {
          ByteReader b(r.payload);
          b.u8();
          doc.fonts.push_back(b.wchars(b.u16()));
        }
        break;
      case tag::kCharShape:
        doc.char_shapes.push_back(decode_char_shape(r.payload));
        break;
      case tag::kParaShape:
        doc.para_shapes.push_back(decode_para_shape(r.payload));
        break;
      case tag::kBorderFill:
        doc.border_fills.push_back(decode_border_fill(r.payload));
        break;
      default:
        break;
    }
  }
  if (doc.char_shapes.empty()) doc.char_shapes.emplace_back();
  if (doc.para_shapes.empty()) doc.para_shapes.emplace_back();
  return true;
}

const CfbStream* find_stream(const std::vector<CfbStream>& streams, std::string_view path) {
  for (const CfbStream& s : streams)
    if (s.path == path) return &s;
  return nullptr;
}

}  // namespace

bool parse_hwp_section(const std::vector<Record>& recs, const ReadLimits& limits, Section& out,
                       std::string& error) {
  SectionParser parser(recs, limits, error);
  out.paras.clear();
  std::size_t stopped = 0;
  if (!parser.paras(0, recs.size(), 0, -1, 0, out.paras, &stopped)) return false;
  if (stopped != recs.size()) {
    error = "section holds a record outside any paragraph";
    return false;
  }
  out.page = parser.page;
  return true;
}

std::optional<Document> read_hwp(ByteView file, std::string& error, const ReadLimits& limits) {
  auto streams = read_compound_file(file, error);
  if (!streams) return std::nullopt;
  const CfbStream* header = find_stream(*streams, "FileHeader");
  if (!header || header->data.size() < 40 ||
      std::memcmp(header->data.data(), kSignature, sizeof kSignature - 1) != 0) {
    error = "not an HWP document";
    return std::nullopt;
  }
  Document doc;
  doc.format = Format::hwp;
  HwpSource src;
  ByteReader h(header->data);
  h.seek(32);
  src.version = h.u32();
  src.properties = h.u32();
  if (src.properties & 2) {
    error = "password-protected HWP documents cannot be opened";
    return std::nullopt;
  }
  if (src.properties & 4) {
    error = "distribution HWP documents cannot be opened";
    return std::nullopt;
  }
  doc.compressed = src.properties & 1;
  Inflater inflater(limits, error);
  auto load = [&](const CfbStream& s, bool compressed, Bytes& out) {
    if (!compressed) {
      out = s.data;
      return true;
    }
    if (!inflater.run(s.data, out)) {
      error = s.path + ": " + error;
      return false;
    }
    return true;
  };
  auto records = [&](const CfbStream& s, std::vector<Record>& out) {
    Bytes plain;
    if (!load(s, doc.compressed, plain)) return false;
    auto parsed = parse_records(plain, error, limits.max_records, limits.max_level);
    if (!parsed) {
      error = s.path + ": " + error;
      return false;
    }
    out = std::move(*parsed);
    return true;
  };
  const CfbStream* docinfo = find_stream(*streams, "DocInfo");
  if (!docinfo) {
    error = "HWP document has no DocInfo";
    return std::nullopt;
  }
  if (!records(*docinfo, src.docinfo) || !read_docinfo(src.docinfo, doc)) return std::nullopt;
  for (std::size_t n = 0;; ++n) {
    const CfbStream* s = find_stream(*streams, "BodyText/Section" + std::to_string(n));
    if (!s) break;
    src.sections.emplace_back();
    Section section;
    if (!records(*s, src.sections.back()) ||
        !parse_hwp_section(src.sections.back(), limits, section, error))
      return std::nullopt;
    doc.sections.push_back(std::move(section));
  }
  if (doc.sections.empty()) {
    error = "HWP document has no body text";
    return std::nullopt;
  }
  for (const Record& r : src.docinfo) {
    if (r.tag != tag::kBinData) continue;
    const BinDataHeader b = decode_bin_data(r.payload);
    // Pictures name their item by this id, so item `id` goes at bins[id - 1] whatever the order.
    const std::uint16_t id = b.id ? b.id : static_cast<std::uint16_t>(doc.bins.size() + 1);
    if (doc.bins.size() < id) doc.bins.resize(id);
    BinItem& item = doc.bins[id - 1];
    item.ext = b.ext;
    if (const CfbStream* s = b.id ? find_stream(*streams, bin_stream_name(b.id, b.ext)) : nullptr) {
      const int mode = (b.attr >> 4) & 3;
      if (!load(*s, mode == 1 || (mode == 0 && doc.compressed), item.data)) return std::nullopt;
    }
  }
  src.sections_dirty.assign(src.sections.size(), false);
  src.streams = std::move(*streams);
  doc.hwp = std::move(src);
  return doc;
}

}  // namespace norvane::engines::hwp
