// The model as an HWPX package, and the same-format export of an opened HWPX document.
#include <cstdio>
#include <map>

#include "hwpx_nodes.hpp"

namespace norvane::engines::hwp {

namespace {

// document_with puts these declarations on every root it makes, and the prefixes in the element
// names below resolve only through them. An element written with another prefix needs its entry
// added here. version.xml and container.xml are literal strings and declare their own.
constexpr const char* kNs[][2] = {
    {"xmlns:ha", "http://www.hancom.co.kr/hwpml/2011/app"},
    {"xmlns:hp", "http://www.hancom.co.kr/hwpml/2011/paragraph"},
    {"xmlns:hs", "http://www.hancom.co.kr/hwpml/2011/section"},
    {"xmlns:hc", "http://www.hancom.co.kr/hwpml/2011/core"},
    {"xmlns:hh", "http://www.hancom.co.kr/hwpml/2011/head"},
    {"xmlns:opf", "http://www.idpf.org/2007/opf/"},
};

// The root comes back through the pointer while the document is returned by value. That works
// because children are held by unique_ptr: moving the document moves the owning pointers, not the
// nodes. The pointer is good only as long as the returned document lives.
XmlNode document_with(std::string root_name, XmlNode*& root) {
  XmlNode doc;
  auto decl = std::make_unique<XmlNode>();
  decl->kind = XmlNode::Kind::instruction;
  decl->name = "xml";
  decl->text = "version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"";
  doc.children.push_back(std::move(decl));
  root = &doc.append_element(std::move(root_name));
  for (const auto& ns : kNs) root->set_attr(ns[0], ns[1]);
  return doc;
}

std::string str(std::int64_t v) { return std::to_string(v); }

// The low byte is red, so the bytes come out in reverse order: 0x0000FF gives "#FF0000" and
// 0xFF8000 gives "#0080FF". The top byte is ignored. The buffer holds exactly the hash, six digits
// and the terminating null.
std::string hex_color(std::uint32_t bgr) {
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF,
                (bgr >> 16) & 0xFF);
  return out;
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Turns the paragraphs of one section into hp:p elements. para and control call each other for
// table cells, so nested tables come out at any depth, with paragraphs, tables and pictures all
// drawing ids from the same counter.
class SectionWriter {
 public:
  explicit SectionWriter(std::size_t& others) : others_(others) {}

  // Controls go into the first run ahead of its text, because that lead run is created before any
  // text is written and then reused for text run 0. Later runs get an hp:run of their own.
  void para(const Para& p, XmlNode& parent) {
    XmlNode& x = parent.append_element("hp:p");
    x.set_attr("id", str(next_id_++));
    x.set_attr("paraPrIDRef", str(p.para_shape));
    x.set_attr("styleIDRef", str(p.style));
    x.set_attr("pageBreak", p.page_break ? "1" : "0");
    x.set_attr("columnBreak", "0");
    x.set_attr("merged", "0");
    const std::uint32_t first_shape = p.runs.empty() ? 0 : p.runs[0].shape;
    XmlNode& lead = x.append_element("hp:run");
    lead.set_attr("charPrIDRef", str(first_shape));
    for (const Control& c : p.controls) control(c, lead);
    // A paragraph without runs is treated as having one default run, so its text is still written
    // by the loop below.
    std::vector<CharRun> runs = p.runs.empty() ? std::vector<CharRun>{CharRun{}} : p.runs;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // A run stores only its start, so it ends where the next one begins and the last ends with
      // the text. Runs at 0 and 5 over 12 units cover 0 to 5 and 5 to 12.
      const std::size_t end = i + 1 < runs.size() ? runs[i + 1].pos : p.text.size();
      // Runs that cover nothing are dropped, with one exception: the first run of a paragraph
      // without controls. An empty paragraph therefore still gets an hp:t, while one that holds
      // only controls gets none.
      if (runs[i].pos >= end && !(i == 0 && p.controls.empty())) continue;
      XmlNode& run = i == 0 ? lead : x.append_element("hp:run");
      run.set_attr("charPrIDRef", str(runs[i].shape));
      // Both clamps matter for a start beyond the text: substr throws when its position is past
      // the end, and the unsigned length would wrap if the start were larger than the end.
      text(p.text.substr(std::min<std::size_t>(runs[i].pos, p.text.size()),
                         end - std::min<std::size_t>(runs[i].pos, end)),
           run);
    }
    if (!p.segs.empty()) put_hwpx_line_segs(x.append_element("hp:linesegarray"), "hp:", p.segs);
  }

 private:
  // Tabs and line feeds become child elements between pieces of text, so the pending text has to
  // be flushed before each one to keep the order. "ab\tc" gives the text "ab", an hp:tab, then the
  // text "c".
  static void text(std::u16string_view t, XmlNode& run) {
    XmlNode& el = run.append_element("hp:t");
    std::u16string plain;
    // Nothing is appended when no text is pending, so two tabs in a row leave no empty text node
    // between them.
    auto flush = [&] {
      if (!plain.empty()) el.append_text(utf16_to_utf8(plain));
      plain.clear();
    };
    for (char16_t c : t) {
      if (c == u'\t' || c == u'\n') {
        flush();
        el.append_element(c == u'\t' ? "hp:tab" : "hp:lineBreak");
      } else {
        plain.push_back(c);
      }
    }
    flush();
  }

  // Shared by tables and pictures. Both are written as inline objects with absolute sizes and zero
  // offsets.
  static void size(XmlNode& n, std::int32_t w, std::int32_t h) {
    XmlNode& sz = n.append_element("hp:sz");
    sz.set_attr("width", str(w));
    sz.set_attr("widthRelTo", "ABSOLUTE");
    sz.set_attr("height", str(h));
    sz.set_attr("heightRelTo", "ABSOLUTE");
    sz.set_attr("protect", "0");
    XmlNode& pos = n.append_element("hp:pos");
    pos.set_attr("treatAsChar", "1");
    pos.set_attr("vertOffset", "0");
    pos.set_attr("horzOffset", "0");
  }

  void control(const Control& c, XmlNode& run) {
    switch (c.kind) {
      case Control::Kind::section: {
        XmlNode& sec = run.append_element("hp:secPr");
        sec.set_attr("id", "");
        sec.set_attr("textDirection", "HORIZONTAL");
        XmlNode& pp = sec.append_element("hp:pagePr");
        // The values read the other way round from the flag: landscape gives NARROWLY and portrait
        // gives WIDELY. Width and height are written as stored, without swapping.
        pp.set_attr("landscape", c.page.landscape ? "NARROWLY" : "WIDELY");
        pp.set_attr("width", str(c.page.width));
        pp.set_attr("height", str(c.page.height));
        pp.set_attr("gutterType", "LEFT_ONLY");
        XmlNode& m = pp.append_element("hp:margin");
        m.set_attr("header", str(c.page.header));
        m.set_attr("footer", str(c.page.footer));
        m.set_attr("gutter", str(c.page.gutter));
        m.set_attr("left", str(c.page.left));
        m.set_attr("right", str(c.page.right));
        m.set_attr("top", str(c.page.top));
        m.set_attr("bottom", str(c.page.bottom));
        return;
      }
      case Control::Kind::table: {
        XmlNode& t = run.append_element("hp:tbl");
        t.set_attr("id", str(next_id_++));
        t.set_attr("rowCnt", str(c.table.rows));
        t.set_attr("colCnt", str(c.table.cols));
        t.set_attr("cellSpacing", "0");
        t.set_attr("borderFillIDRef", str(c.table.border_fill));
        size(t, c.width, c.height);
        // Cells are kept in one flat list, so each row scans all of them for its own. The list
        // need not be sorted by row; within a row its order is kept. A cell spanning several rows
        // appears only in the row where it starts, and a row in which no cell starts is still
        // written, empty.
        for (std::uint16_t r = 0; r < c.table.rows; ++r) {
          XmlNode& tr = t.append_element("hp:tr");
          for (const Cell& cell : c.table.cells) {
            if (cell.row != r) continue;
            XmlNode& tc = tr.append_element("hp:tc");
            tc.set_attr("borderFillIDRef", str(cell.border_fill));
            XmlNode& list = tc.append_element("hp:subList");
            list.set_attr("textDirection", "HORIZONTAL");
            list.set_attr("vertAlign", "CENTER");
            for (const Para& p : cell.paras) para(p, list);
            XmlNode& addr = tc.append_element("hp:cellAddr");
            addr.set_attr("colAddr", str(cell.col));
            addr.set_attr("rowAddr", str(cell.row));
            XmlNode& span = tc.append_element("hp:cellSpan");
            span.set_attr("colSpan", str(cell.col_span));
            span.set_attr("rowSpan", str(cell.row_span));
            XmlNode& sz = tc.append_element("hp:cellSz");
            sz.set_attr("width", str(cell.width));
            sz.set_attr("height", str(cell.height));
          }
        }
        return;
      }
      case Control::Kind::picture: {
        XmlNode& pic = run.append_element("hp:pic");
        pic.set_attr("id", str(next_id_++));
        size(pic, c.width, c.height);
        XmlNode& cur = pic.append_element("hp:curSz");
        cur.set_attr("width", str(c.width));
        cur.set_attr("height", str(c.height));
        XmlNode& img = pic.append_element("hc:img");
        // This has to equal a manifest id from content_xml, which numbers the binaries from one:
        // bin_id 2 refers to "image2", which is doc.bins[1].
        img.set_attr("binaryItemIDRef", "image" + str(c.picture.bin_id));
        img.set_attr("bright", "0");
        img.set_attr("contrast", "0");
        img.set_attr("effect", "REAL_PIC");
        return;
      }
      // Kinds without an element here are only counted; write_hwpx turns the total into a note for
      // the caller.
      case Control::Kind::other:
        ++others_;
        return;
    }
  }

  // The caller's counter, shared by the writers of all sections; it must outlive this writer.
  std::size_t& others_;
  std::int64_t next_id_ = 1;
};

// The comparison is case-sensitive, so any extension not listed in lower case gets the generic
// type.
std::string media_type(const std::string& ext) {
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  return "application/octet-stream";
}

// Writes the tables that paragraphs refer to by number. Ids are positions in the model's vectors,
// so the order of fonts and shapes must stay as it is or every reference in the sections would
// point at something else.
XmlNode header_xml(const Document& doc) {
  XmlNode* head = nullptr;
  XmlNode out = document_with("hh:head", head);
  head->set_attr("version", "1.4");
  head->set_attr("secCnt", str(static_cast<std::int64_t>(doc.sections.size())));
  XmlNode& refs = head->append_element("hh:refList");
  XmlNode& faces = refs.append_element("hh:fontfaces");
  // The same font list is repeated under each language, so one face index means the same font
  // everywhere. The fontRef of each character shape relies on this when it writes s.face for all
  // seven.
  for (const char* lang : {"HANGUL", "LATIN", "HANJA", "JAPANESE", "OTHER", "SYMBOL", "USER"}) {
    XmlNode& face = faces.append_element("hh:fontface");
    face.set_attr("lang", lang);
    // With no fonts in the model a single default face is written, so that font id 0 exists.
    std::vector<std::u16string> fonts =
        doc.fonts.empty() ? std::vector<std::u16string>{u"함초롬바탕"} : doc.fonts;
    face.set_attr("fontCnt", str(static_cast<std::int64_t>(fonts.size())));
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      XmlNode& f = face.append_element("hh:font");
      f.set_attr("id", str(static_cast<std::int64_t>(i)));
      f.set_attr("face", utf16_to_utf8(fonts[i]));
      f.set_attr("type", "TTF");
    }
  }
  XmlNode& fills = refs.append_element("hh:borderFills");
  for (std::size_t i = 0; i < doc.border_fills.size(); ++i) {
    XmlNode& f = fills.append_element("hh:borderFill");
    // Border fills count from one, unlike fonts and shapes: border_fills[0] gets id 1. Tables and
    // cells write their border_fill number unchanged, so it is already in this numbering.
    f.set_attr("id", str(static_cast<std::int64_t>(i + 1)));
    const char* sides[4] = {"hh:leftBorder", "hh:rightBorder", "hh:topBorder", "hh:bottomBorder"};
    for (int s = 0; s < 4; ++s) {
      XmlNode& side = f.append_element(sides[s]);
      // Each side is only on or off in the model; the thickness is fixed and one colour serves all
      // four sides.
      side.set_attr("type", doc.border_fills[i].line[s] ? "SOLID" : "NONE");
      side.set_attr("width", "0.12 mm");
      side.set_attr("color", hex_color(doc.border_fills[i].color));
    }
  }
  XmlNode& chars = refs.append_element("hh:charProperties");
  for (std::size_t i = 0; i < doc.char_shapes.size(); ++i) {
    const CharShape& s = doc.char_shapes[i];
    XmlNode& c = chars.append_element("hh:charPr");
    c.set_attr("id", str(static_cast<std::int64_t>(i)));
    c.set_attr("height", str(s.height));
    c.set_attr("textColor", hex_color(s.color));
    c.set_attr("shadeColor", "none");
    XmlNode& ref = c.append_element("hh:fontRef");
    for (const char* lang : {"hangul", "latin", "hanja", "japanese", "other", "symbol", "user"})
      ref.set_attr(lang, str(s.face));
    if (s.bold) c.append_element("hh:bold");
    if (s.italic) c.append_element("hh:italic");
  }
  XmlNode& paras = refs.append_element("hh:paraProperties");
  for (std::size_t i = 0; i < doc.para_shapes.size(); ++i) {
    const ParaShape& s = doc.para_shapes[i];
    XmlNode& p = paras.append_element("hh:paraPr");
    p.set_attr("id", str(static_cast<std::int64_t>(i)));
    const char* aligns[] = {"JUSTIFY", "LEFT", "RIGHT", "CENTER", "DISTRIBUTE", "DISTRIBUTE_SPACE"};
    XmlNode& align = p.append_element("hh:align");
    // The order of the names is the numeric coding of ParaShape::align, which the layout code also
    // uses: 2 is right and 3 is centre. Values from 6 up fall back to JUSTIFY instead of reading
    // past the array.
    align.set_attr("horizontal", aligns[s.align < 6 ? s.align : 0]);
    align.set_attr("vertical", "BASELINE");
    XmlNode& margin = p.append_element("hh:margin");
    for (auto [name, v] : {std::pair{"hc:intent", s.indent},
                           {"hc:left", s.left},
                           {"hc:right", s.right},
                           {"hc:prev", s.before},
                           {"hc:next", s.after}}) {
      XmlNode& m = margin.append_element(name);
      m.set_attr("value", str(v));
      m.set_attr("unit", "HWPUNIT");
    }
    XmlNode& spacing = p.append_element("hh:lineSpacing");
    spacing.set_attr("type", "PERCENT");
    spacing.set_attr("value", str(s.line_spacing));
    spacing.set_attr("unit", "HWPUNIT");
  }
  return out;
}

// The manifest names the parts of the package and the spine gives their reading order. The paths
// must match the entry names that write_hwpx builds, so a change to either naming has to be made
// in both.
XmlNode content_xml(const Document& doc) {
  XmlNode* pkg = nullptr;
  XmlNode out = document_with("opf:package", pkg);
  pkg->set_attr("version", "");
  pkg->set_attr("unique-identifier", "");
  pkg->append_element("opf:metadata");
  XmlNode& manifest = pkg->append_element("opf:manifest");
  XmlNode& spine = pkg->append_element("opf:spine");
  // Returns the new element so that the image items can add one more attribute.
  auto item = [&](const std::string& id, const std::string& href,
                  const std::string& type) -> XmlNode& {
    XmlNode& i = manifest.append_element("opf:item");
    i.set_attr("id", id);
    i.set_attr("href", href);
    i.set_attr("media-type", type);
    return i;
  };
  item("header", "Contents/header.xml", "application/xml");
  for (std::size_t s = 0; s < doc.sections.size(); ++s) {
    item("section" + str(static_cast<std::int64_t>(s)),
         "Contents/section" + str(static_cast<std::int64_t>(s)) + ".xml", "application/xml");
  }
  for (std::size_t b = 0; b < doc.bins.size(); ++b)
    item("image" + str(static_cast<std::int64_t>(b + 1)),
         "BinData/image" + str(static_cast<std::int64_t>(b + 1)) + "." + doc.bins[b].ext,
         media_type(doc.bins[b].ext))
        .set_attr("isEmbeded", "1");
  // Runs one step past the section count because position 0 is the header. Two sections give
  // header, section0, section1.
  for (std::size_t s = 0; s <= doc.sections.size(); ++s) {
    XmlNode& ref = spine.append_element("opf:itemref");
    ref.set_attr("idref", s == 0 ? "header" : "section" + str(static_cast<std::int64_t>(s - 1)));
    ref.set_attr("linear", "yes");
  }
  return out;
}

}  // namespace

// Clears the array first, so it can replace the lines of an existing element as well as fill a new
// one; the attributes of the array itself stay. The prefix is a parameter so that the new elements
// can match the one their surroundings use.
void put_hwpx_line_segs(XmlNode& array, const std::string& prefix,
                        const std::vector<LineSeg>& segs) {
  array.children.clear();
  for (const LineSeg& s : segs) {
    XmlNode& seg = array.append_element(prefix + "lineseg");
    seg.set_attr("textpos", str(s.text_start));
    seg.set_attr("vertpos", str(s.vert_pos));
    seg.set_attr("vertsize", str(s.line_height));
    seg.set_attr("textheight", str(s.text_height));
    seg.set_attr("baseline", str(s.baseline));
    seg.set_attr("spacing", str(s.spacing));
    seg.set_attr("horzpos", str(s.horz_pos));
    seg.set_attr("horzsize", str(s.width));
    seg.set_attr("flags", str(s.flags));
  }
}

Bytes write_hwpx(const Document& doc, std::vector<std::string>* left_out) {
  std::vector<ZipEntry> entries;
  // This entry comes first and is stored uncompressed, so the package type can be read from the
  // raw bytes at the start of the archive.
  entries.push_back({"mimetype", bytes_of("application/hwp+zip"), false});
  entries.push_back(
      {"version.xml",
       bytes_of("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<hv:HCFVersion xmlns:hv=\"http://www.hancom.co.kr/hwpml/2011/version\" "
                "tagetApplication=\"WORDPROCESSOR\" major=\"5\" minor=\"1\" micro=\"0\" "
                "buildNumber=\"0\"/>"),
       true});
  // Readers find the package document through this path, so it must equal the entry name used for
  // content_xml just below.
  entries.push_back(
      {"META-INF/container.xml",
       bytes_of("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<ocf:container xmlns:ocf=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                "<ocf:rootfiles><ocf:rootfile full-path=\"Contents/content.hpf\" "
                "media-type=\"application/hwpml-package+xml\"/></ocf:rootfiles></ocf:container>"),
       true});
  entries.push_back({"Contents/content.hpf", bytes_of(write_xml(content_xml(doc))), true});
  entries.push_back({"Contents/header.xml", bytes_of(write_xml(header_xml(doc))), true});
  std::size_t others = 0;
  for (std::size_t s = 0; s < doc.sections.size(); ++s) {
    XmlNode* sec = nullptr;
    XmlNode part = document_with("hs:sec", sec);
    // A new writer for each section restarts the ids at 1, while the count of skipped controls
    // carries on.
    SectionWriter writer(others);
    for (const Para& p : doc.sections[s].paras) writer.para(p, *sec);
    entries.push_back({"Contents/section" + str(static_cast<std::int64_t>(s)) + ".xml",
                       bytes_of(write_xml(part)), true});
  }
  for (std::size_t b = 0; b < doc.bins.size(); ++b)
    entries.push_back(
        {"BinData/image" + str(static_cast<std::int64_t>(b + 1)) + "." + doc.bins[b].ext,
         doc.bins[b].data, true});
  // One note covers the whole document, and only when something was skipped and the caller passed
  // a list.
  if (left_out && others) left_out->push_back(unmodelled_note(others, "HWPX"));
  return write_zip(entries);
}

// Starts from a copy of the opened package, so parts that were not changed keep their data as
// read, including parts the model knows nothing about. Only parts marked dirty are serialized
// again, and the entry order is kept. Entries are replaced by name; none are added.
Bytes export_hwpx_source(const HwpxSource& src) {
  std::vector<ZipEntry> entries = src.entries;
  for (ZipEntry& e : entries) {
    if (e.name == "Contents/header.xml" && src.header_dirty)
      e.data = bytes_of(write_xml(src.header));
    if (e.name == "Contents/content.hpf" && src.content_dirty)
      e.data = bytes_of(write_xml(src.content));
    // sections, sections_dirty and section_names run in parallel: one index means the same section
    // in all three.
    for (std::size_t s = 0; s < src.sections.size(); ++s)
      if (src.sections_dirty[s] && e.name == src.section_names[s])
        e.data = bytes_of(write_xml(src.sections[s]));
    // Set for every entry whatever flag it came with, which keeps mimetype as the one stored part.
    e.deflate = e.name != "mimetype";
  }
  return write_zip(entries);
}

}  // namespace norvane::engines::hwp
