// HWPX (OWPML) into the model: the manifest, the header's shapes, the section parts in
// numeric order and the embedded pictures.
#include <algorithm>
#include <charconv>
#include <map>

#include "hwpx_nodes.hpp"

namespace norvane::engines::hwp {

namespace {

// Returns the fallback when the node or attribute is missing, and also when the value is not a
// number or overflows, since from_chars then leaves `out` alone. Trailing text is ignored: "12px"
// gives 12. from_chars does not accept a leading plus, so it is skipped first.
std::int64_t num(const XmlNode* n, std::string_view key, std::int64_t fallback = 0) {
  if (!n) return fallback;
  const std::string* v = n->attr(key);
  if (!v) return fallback;
  std::int64_t out = fallback;
  const char* begin = v->data();
  if (!v->empty() && *begin == '+') ++begin;
  std::from_chars(begin, v->data() + v->size(), out);
  return out;
}

// Clamps instead of wrapping: 5000000000 becomes INT32_MAX, not an unrelated small number.
std::int32_t i32(const XmlNode* n, std::string_view key, std::int32_t fallback = 0) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(num(n, key, fallback), INT32_MIN, INT32_MAX));
}

// Swaps "#RRGGBB" into a number with red in the low byte: "#FF8000" becomes 0x0080FF. A missing
// value or one of another form gives 0, which is black.
std::uint32_t color_of(const std::string* v) {
  if (!v || v->size() != 7 || (*v)[0] != '#') return 0;
  std::uint32_t rgb = 0;
  std::from_chars(v->data() + 1, v->data() + 7, rgb, 16);
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Stores the value at the index equal to its id, so references can index the list directly. Ids
// may come in any order: gaps hold default values and a repeated id overwrites the earlier one.
// The bound keeps a huge id from growing the list past 65536 items.
template <class T>
void put_at(std::vector<T>& list, std::int64_t id, T value) {
  if (id < 0 || id > 65535) return;
  if (list.size() <= static_cast<std::size_t>(id)) list.resize(static_cast<std::size_t>(id) + 1);
  list[static_cast<std::size_t>(id)] = value;
}

// Section parts by their number: section2 before section10.
std::optional<std::size_t> section_number(std::string_view name) {
  constexpr std::string_view prefix = "contents/section", suffix = ".xml";
  // Part names are matched without regard to case.
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // The <= demands at least one character between prefix and suffix, so "Contents/section.xml" is
  // no section.
  if (lower.size() <= prefix.size() + suffix.size() ||
      lower.compare(0, prefix.size(), prefix) != 0 ||
      lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  const std::string_view digits =
      std::string_view(lower).substr(prefix.size(), lower.size() - prefix.size() - suffix.size());
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The digits must be consumed to the end: "Contents/section10.xml" gives 10, while "section1a"
  // and a number too large for size_t are rejected.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// Walks a section recursively: paras reads paragraphs, read_para their controls, and read_control
// calls paras again for table cells. The first failure sets the error and returns false through
// each level. The class holds references, so its arguments must outlive it.
class Reader {
 public:
  Reader(Document& doc, const ReadLimits& limits, std::string& error,
         const std::map<std::string, std::uint16_t>& bins)
      : doc_(doc), limits_(limits), error_(error), bins_(bins) {}

  // `depth` is the number of tables around this list. `page` receives the page setup and is null
  // for cells, so a section control inside a table cannot change the section's page. Paragraphs
  // are appended to `out`, which is not cleared here.
  bool paras(const XmlNode& list, std::size_t depth, std::vector<Para>& out, PageDef* page) {
    for (XmlNode* p : hwpx_paras(list)) {
      Para para;
      if (!read_para(*p, depth, para, page)) return false;
      out.push_back(std::move(para));
    }
    return true;
  }

 private:
  bool read_para(const XmlNode& p, std::size_t depth, Para& para, PageDef* page) {
    para.para_shape = static_cast<std::uint16_t>(num(&p, "paraPrIDRef"));
    para.style = static_cast<std::uint8_t>(num(&p, "styleIDRef"));
    para.page_break = num(&p, "pageBreak") == 1;
    for (XmlNode* run : p.elements("run")) {
      const auto shape = static_cast<std::uint32_t>(num(run, "charPrIDRef"));
      // Positions count UTF-16 units of the text gathered so far; controls do not add to them.
      const auto pos = static_cast<std::uint32_t>(para.text.size());
      // Neighbouring runs of one shape become one, and a run that added no text gives its place to
      // the next. "ab" in shape 1, an empty run in shape 2 and "c" in shape 3 end as {0, 1} and
      // {2, 3}.
      if (para.runs.empty() || para.runs.back().shape != shape) {
        if (!para.runs.empty() && para.runs.back().pos == pos)
          para.runs.back().shape = shape;
        else
          para.runs.push_back({pos, shape});
      }
      for (XmlNode* t : run->elements("t")) para.text += hwpx_t_text(*t);
    }
    for (XmlNode* node : hwpx_controls(p)) {
      Control c;
      if (!read_control(*node, depth, c)) return false;
      // If a paragraph list has several section controls, the last one read sets the page.
      if (c.kind == Control::Kind::section && page) *page = c.page;
      para.controls.push_back(std::move(c));
    }
    if (XmlNode* segs = p.child("linesegarray"))
      for (XmlNode* s : segs->elements("lineseg")) {
        LineSeg seg;
        seg.text_start = static_cast<std::uint32_t>(num(s, "textpos"));
        seg.vert_pos = i32(s, "vertpos");
        seg.line_height = i32(s, "vertsize", 1000);
        seg.text_height = i32(s, "textheight", 1000);
        seg.baseline = i32(s, "baseline", 850);
        seg.spacing = i32(s, "spacing", 600);
        seg.horz_pos = i32(s, "horzpos");
        seg.width = i32(s, "horzsize");
        seg.flags = static_cast<std::uint32_t>(num(s, "flags"));
        para.segs.push_back(seg);
      }
    return true;
  }

  // Fills the control from its element. False is returned for tables nested too deep, here or
  // inside a cell; absent children and attributes fall back to defaults.
  bool read_control(const XmlNode& n, std::size_t depth, Control& c) {
    c.kind = hwpx_control_kind(n);
    const XmlNode* size = n.child("sz");
    c.width = i32(size, "width");
    c.height = i32(size, "height");
    switch (c.kind) {
      case Control::Kind::section: {
        c.ctrl_id = ctrl_id("secd");
        const XmlNode* pp = n.child("pagePr");
        const XmlNode* m = pp ? pp->child("margin") : nullptr;
        // Passing the current value as fallback keeps the PageDef default for each attribute the
        // file lacks, also when pagePr or margin is absent, because num accepts a null node.
        c.page.width = i32(pp, "width", c.page.width);
        c.page.height = i32(pp, "height", c.page.height);
        c.page.landscape = pp && pp->attr("landscape") && *pp->attr("landscape") == "NARROWLY";
        c.page.left = i32(m, "left", c.page.left);
        c.page.right = i32(m, "right", c.page.right);
        c.page.top = i32(m, "top", c.page.top);
        c.page.bottom = i32(m, "bottom", c.page.bottom);
        c.page.header = i32(m, "header", c.page.header);
        c.page.footer = i32(m, "footer", c.page.footer);
        c.page.gutter = i32(m, "gutter", c.page.gutter);
        return true;
      }
      case Control::Kind::picture: {
        c.ctrl_id = ctrl_id("gso ");
        // curSz replaces the size from sz as a pair, and just when its width is positive; a zero
        // width keeps both earlier values.
        if (const XmlNode* cur = n.child("curSz"); cur && i32(cur, "width") > 0) {
          c.width = i32(cur, "width");
          c.height = i32(cur, "height");
        }
        const XmlNode* img = n.child("img");
        const std::string* ref = img ? img->attr("binaryItemIDRef") : nullptr;
        // A reference the manifest does not know leaves bin_id at its default, and the picture is
        // still read.
        if (ref && bins_.count(*ref)) c.picture.bin_id = bins_.at(*ref);
        return true;
      }
      case Control::Kind::table: {
        c.ctrl_id = ctrl_id("tbl ");
        // Checked before the cells are read, which bounds the recursion. With a limit of 2, tables
        // at depth 0 and 1 are read and one at depth 2 fails the whole read.
        if (depth >= limits_.max_table_depth) {
          error_ = "tables nest too deep";
          return false;
        }
        c.table.rows = static_cast<std::uint16_t>(num(&n, "rowCnt"));
        c.table.cols = static_cast<std::uint16_t>(num(&n, "colCnt"));
        c.table.border_fill = static_cast<std::uint16_t>(num(&n, "borderFillIDRef"));
        for (XmlNode* tc : hwpx_cells(n)) {
          Cell cell;
          cell.border_fill = static_cast<std::uint16_t>(num(tc, "borderFillIDRef"));
          const XmlNode* addr = tc->child("cellAddr");
          const XmlNode* span = tc->child("cellSpan");
          const XmlNode* sz = tc->child("cellSz");
          cell.col = static_cast<std::uint16_t>(num(addr, "colAddr"));
          cell.row = static_cast<std::uint16_t>(num(addr, "rowAddr"));
          // A span is at least 1, so a missing or zero colSpan still covers the cell's own column.
          cell.col_span =
              static_cast<std::uint16_t>(std::max<std::int64_t>(1, num(span, "colSpan", 1)));
          cell.row_span =
              static_cast<std::uint16_t>(std::max<std::int64_t>(1, num(span, "rowSpan", 1)));
          cell.width = i32(sz, "width");
          cell.height = i32(sz, "height");
          if (XmlNode* list = hwpx_cell_list(*tc))
            if (!paras(*list, depth + 1, cell.paras, nullptr)) return false;
          c.table.cells.push_back(std::move(cell));
        }
        return true;
      }
      // Kept in the list with its kind and size, so control indexes still match hwpx_controls and
      // a writer can count what it leaves out.
      case Control::Kind::other:
        return true;
    }
    return true;
  }

  Document& doc_;
  const ReadLimits& limits_;
  std::string& error_;
  const std::map<std::string, std::uint16_t>& bins_;
};

// Fills the document's shape lists from the header. They are emptied first because the ids in the
// file are indexes into them, and default entries must not remain among them.
void read_header(const XmlNode& head, Document& doc) {
  doc.char_shapes.clear();
  doc.para_shapes.clear();
  doc.border_fills.clear();
  const XmlNode* refs = head.child("refList");
  // Without a refList, the lists are looked for directly under the root.
  if (!refs) refs = &head;
  if (const XmlNode* faces = refs->child("fontfaces"))
    for (XmlNode* face : faces->elements("fontface"))
      if (face->attr("lang") && *face->attr("lang") == "HANGUL")
        for (XmlNode* font : face->elements("font"))
          doc.fonts.push_back(utf8_to_utf16(font->attr("face") ? *font->attr("face") : ""));
  if (const XmlNode* fills = refs->child("borderFills"))
    for (XmlNode* f : fills->elements("borderFill")) {
      BorderFill b;
      const char* sides[4] = {"leftBorder", "rightBorder", "topBorder", "bottomBorder"};
      for (int i = 0; i < 4; ++i) {
        const XmlNode* side = f->child(sides[i]);
        const std::string* type = side ? side->attr("type") : nullptr;
        // Any type but NONE counts as a line; a missing side or type means no line.
        b.line[i] = type && *type != "NONE" ? 1 : 0;
        // The border has one color, so the last side present wins, in the order of `sides`.
        if (side) b.color = color_of(side->attr("color"));
      }
      // Border fill ids start at 1 while the list starts at 0: id 3 goes to index 2. A missing id
      // or 0 becomes -1, which put_at drops.
      put_at(doc.border_fills, num(f, "id") - 1, b);
    }
  if (const XmlNode* chars = refs->child("charProperties"))
    for (XmlNode* c : chars->elements("charPr")) {
      CharShape s;
      // The height is kept at 1 or more; a missing one is 1000.
      s.height = std::max<std::int32_t>(1, i32(c, "height", 1000));
      s.color = color_of(c->attr("textColor"));
      // The presence of the element is what counts; its attributes are not read.
      s.bold = c->child("bold") != nullptr;
      s.italic = c->child("italic") != nullptr;
      if (const XmlNode* ref = c->child("fontRef"))
        s.face = static_cast<std::uint16_t>(num(ref, "hangul"));
      put_at(doc.char_shapes, num(c, "id"), s);
    }
  if (const XmlNode* paras = refs->child("paraProperties"))
    for (XmlNode* p : paras->elements("paraPr")) {
      ParaShape s;
      if (const XmlNode* align = p->child("align"); align && align->attr("horizontal")) {
        const std::string& h = *align->attr("horizontal");
        // Values other than these three, such as JUSTIFY, give 0.
        s.align = h == "LEFT" ? 1 : h == "RIGHT" ? 2 : h == "CENTER" ? 3 : 0;
      }
      if (const XmlNode* spacing = p->child("lineSpacing"))
        s.line_spacing = std::clamp(i32(spacing, "value", 160), 50, 1000);
      if (const XmlNode* m = p->child("margin")) {
        // Each margin is a child element with a value attribute, and an absent child gives 0.
        auto value = [&](const char* name) { return i32(m->child(name), "value"); };
        s.indent = value("intent");
        s.left = value("left");
        s.right = value("right");
        s.before = value("prev");
        s.after = value("next");
      }
      put_at(doc.para_shapes, num(p, "id"), s);
    }
  // Paragraphs refer to index 0 by default, so each list needs at least one entry even when the
  // header has none.
  if (doc.char_shapes.empty()) doc.char_shapes.emplace_back();
  if (doc.para_shapes.empty()) doc.para_shapes.emplace_back();
}

// The name must match exactly, case included. The pointer refers into `entries`, so it is good
// until that vector changes or goes away.
const ZipEntry* find_entry(const std::vector<ZipEntry>& entries, std::string_view name) {
  for (const ZipEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

std::optional<XmlNode> parse_entry(const ZipEntry& e, std::string& error) {
  auto doc = parse_xml(
      std::string_view(reinterpret_cast<const char*>(e.data.data()), e.data.size()), error);
  // Puts the entry name ahead of the parser's message, since several parts go through here.
  if (!doc) error = e.name + ": " + error;
  return doc;
}

}  // namespace

std::vector<XmlNode*> hwpx_paras(const XmlNode& list) { return list.elements("p"); }

// A tab or line break adds one UTF-16 unit, which keeps run positions in step with the text. Other
// child elements, with any text inside them, add nothing.
std::u16string hwpx_t_text(const XmlNode& t) {
  std::u16string out;
  for (const auto& c : t.children) {
    if (c->kind == XmlNode::Kind::text || c->kind == XmlNode::Kind::cdata)
      out += utf8_to_utf16(c->text);
    else if (c->kind == XmlNode::Kind::element && c->local() == "tab")
      out += u'\t';
    else if (c->kind == XmlNode::Kind::element && c->local() == "lineBreak")
      out += u'\n';
  }
  return out;
}

// Goes by the local name, so the namespace prefix does not matter.
Control::Kind hwpx_control_kind(const XmlNode& n) {
  const std::string_view name = n.local();
  if (name == "secPr") return Control::Kind::section;
  if (name == "tbl") return Control::Kind::table;
  if (name == "pic") return Control::Kind::picture;
  return Control::Kind::other;
}

std::vector<XmlNode*> hwpx_controls(const XmlNode& para) {
  std::vector<XmlNode*> out;
  for (XmlNode* run : para.elements("run"))
    for (XmlNode* c : run->elements()) {
      const std::string_view name = c->local();
      // Whatever is not text, ctrl or line layout counts as a control, including kinds the model
      // does not cover. Changing this filter shifts the control indexes that paths rely on.
      if (name != "t" && name != "ctrl" && name != "linesegarray") out.push_back(c);
    }
  return out;
}

// The order follows the tr and tc elements; a cell's real place comes from its cellAddr.
std::vector<XmlNode*> hwpx_cells(const XmlNode& table) {
  std::vector<XmlNode*> out;
  for (XmlNode* tr : table.elements("tr"))
    for (XmlNode* tc : tr->elements("tc")) out.push_back(tc);
  return out;
}

XmlNode* hwpx_cell_list(const XmlNode& cell) { return cell.child("subList"); }

bool parse_hwpx_section(const XmlNode& part, const ReadLimits& limits,
                        const std::map<std::string, std::uint16_t>& bins, Document& doc,
                        Section& out, std::string& error) {
  const XmlNode* root = root_element(part);
  if (!root) {
    error = "HWPX section has no root element";
    return false;
  }
  // Old paragraphs are dropped, so parsing into a used section replaces its content. The page
  // keeps its values unless a section control is found, and after a failure the paragraphs may be
  // partly filled.
  out.paras.clear();
  return Reader(doc, limits, error, bins).paras(*root, 0, out.paras, &out.page);
}

// Numbers the items under BinData/ from 1 in manifest order and skips the rest. A header part
// followed by image1 and image2 gives image1 the number 1 and image2 the number 2. An absent
// manifest gives an empty map.
std::map<std::string, std::uint16_t> hwpx_bin_ids(const XmlNode& content) {
  std::map<std::string, std::uint16_t> ids;
  const XmlNode* pkg = root_element(content);
  const XmlNode* manifest = pkg ? pkg->child("manifest") : nullptr;
  if (!manifest) return ids;
  std::uint16_t next = 1;
  for (XmlNode* item : manifest->elements("item")) {
    const std::string* href = item->attr("href");
    const std::string* id = item->attr("id");
    if (href && id && href->rfind("BinData/", 0) == 0) ids[*id] = next++;
  }
  return ids;
}

std::optional<Document> read_hwpx(ByteView file, std::string& error, const ReadLimits& limits) {
  ZipLimits zl;
  // max_stream_bytes limits each unpacked entry and max_file_bytes all of them together.
  zl.max_entry_bytes = limits.max_stream_bytes;
  zl.max_total_bytes = limits.max_file_bytes;
  auto entries = read_zip(file, error, zl);
  if (!entries) return std::nullopt;
  const ZipEntry* mime = find_entry(*entries, "mimetype");
  // The content must match to the byte; even a trailing newline makes the file fail.
  if (!mime || std::string(mime->data.begin(), mime->data.end()) != "application/hwp+zip") {
    error = "not an HWPX document";
    return std::nullopt;
  }
  Document doc;
  doc.format = Format::hwpx;
  HwpxSource src;
  const ZipEntry* header = find_entry(*entries, "Contents/header.xml");
  const ZipEntry* content = find_entry(*entries, "Contents/content.hpf");
  if (!header || !content) {
    error = "HWPX document has no header or manifest";
    return std::nullopt;
  }
  auto head = parse_entry(*header, error);
  // The manifest is parsed once the header has succeeded, so the one test below covers both and
  // the error of the first failure survives.
  auto pkg = head ? parse_entry(*content, error) : std::nullopt;
  if (!pkg) return std::nullopt;
  if (XmlNode* root = root_element(*head)) read_header(*root, doc);
  const auto bins = hwpx_bin_ids(*pkg);
  std::vector<std::pair<std::size_t, const ZipEntry*>> parts;
  for (const ZipEntry& e : *entries)
    if (auto n = section_number(e.name)) parts.emplace_back(*n, &e);
  // Archive order does not matter: sections are sorted by number, not by name.
  std::sort(parts.begin(), parts.end(), [](auto& a, auto& b) { return a.first < b.first; });
  if (parts.empty()) {
    error = "HWPX document has no sections";
    return std::nullopt;
  }
  for (auto [n, e] : parts) {
    auto part = parse_entry(*e, error);
    if (!part) return std::nullopt;
    Section section;
    if (!parse_hwpx_section(*part, limits, bins, doc, section, error)) return std::nullopt;
    // doc.sections, section_names and sections grow together, so one index means the same section
    // in all three.
    doc.sections.push_back(std::move(section));
    src.section_names.push_back(e->name);
    src.sections.push_back(std::move(*part));
  }
  // Items in manifest order, so bin ids match hwpx_bin_ids.
  const XmlNode* manifest = root_element(*pkg) ? root_element(*pkg)->child("manifest") : nullptr;
  if (manifest)
    for (XmlNode* item : manifest->elements("item")) {
      const std::string* href = item->attr("href");
      if (!href || href->rfind("BinData/", 0) != 0) continue;
      const ZipEntry* data = find_entry(*entries, *href);
      const std::size_t dot = href->rfind('.');
      // An item whose data is not in the archive still gets an empty bin, because dropping it
      // would shift the ids after it. "BinData/image1.png" gives the extension "png", and a name
      // without a dot gives none.
      doc.bins.push_back(
          {dot == std::string::npos ? "" : href->substr(dot + 1), data ? data->data : Bytes{}});
    }
  // The moves come last because `manifest` and the entry pointers above look into pkg and entries.
  // The dirty flags are sized after the sections are in place, one for each, all clear.
  src.header = std::move(*head);
  src.content = std::move(*pkg);
  src.sections_dirty.assign(src.sections.size(), false);
  src.entries = std::move(*entries);
  doc.hwpx = std::move(src);
  return doc;
}

}  // namespace norvane::engines::hwp
