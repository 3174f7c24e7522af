#include "hwp_payloads.hpp"

#include <cstdio>
#include <cstring>

namespace norvane::engines::hwp {

namespace {

bool is_char_control(char16_t c) { return c == 0 || c == 10 || c == 13 || (c >= 24 && c <= 31); }
bool is_extended(char16_t c) {
  return c == 1 || c == 2 || c == 3 || c == 11 || c == 12 || (c >= 14 && c <= 18) ||
         (c >= 21 && c <= 23);
}
// Section and column definitions are code 2; tables, pictures and other objects code 11.
char16_t code_of(std::uint32_t ctrl) {
  return ctrl == kCtrlSection || ctrl == ctrl_id("cold") ? 2 : 11;
}
void put_i32(Bytes& b, std::size_t at, std::int32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
void put_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

RawText decode_text(ByteView payload) {
  RawText out;
  ByteReader r(payload);
  const std::size_t units = payload.size() / 2;
  for (std::size_t i = 0; i < units;) {
    const char16_t c = static_cast<char16_t>(r.u16());
    const auto at = static_cast<std::uint32_t>(i);
    if (c >= 32) {
      out.visible.push_back(c);
      out.raw_of_visible.push_back(at);
      ++i;
      continue;
    }
    if (is_char_control(c)) {
      char16_t shown = c == 10 ? u'\n' : c == 24 ? u'-' : (c == 30 || c == 31) ? u' ' : 0;
      if (shown) {
        out.visible.push_back(shown);
        out.raw_of_visible.push_back(at);
      }
      ++i;
      continue;
    }
    // An eight-unit control: its id sits in the two units after the code.
    const std::uint32_t id = r.u16() | (std::uint32_t{r.u16()} << 16);
    r.skip(10);
    if (c == 9) {
      out.visible.push_back(u'\t');
      out.raw_of_visible.push_back(at);
    } else if (is_extended(c)) {
      out.control_ids.push_back(id);
    }
    i += 8;
  }
  out.raw_length = static_cast<std::uint32_t>(units);
  return out;
}

std::uint32_t visible_of_raw(const RawText& text, std::uint32_t raw) {
  std::uint32_t v = 0;
  while (v < text.raw_of_visible.size() && text.raw_of_visible[v] < raw) ++v;
  return v;
}

Bytes encode_text(const std::vector<std::uint32_t>& controls, std::u16string_view visible) {
  ByteWriter w;
  for (std::uint32_t id : controls) {
    const char16_t code = code_of(id);
    w.u16(code);
    w.u32(id);
    w.zeros(8);
    w.u16(code);
  }
  for (char16_t c : visible) {
    if (c == u'\t') {
      w.u16(9);
      w.zeros(12);
      w.u16(9);
    } else if (c == u'\n') {
      w.u16(10);
    } else if (c == u'\r' || c < 32) {
      continue;
    } else {
      w.u16(c);
    }
  }
  w.u16(13);
  return w.take();
}

std::uint32_t raw_length(const std::vector<std::uint32_t>& controls, std::u16string_view visible) {
  return static_cast<std::uint32_t>(encode_text(controls, visible).size() / 2);
}

ParaHeader decode_para_header(ByteView payload) {
  ByteReader r(payload);
  ParaHeader h;
  h.chars = r.u32() & 0x7FFFFFFF;
  h.control_mask = r.u32();
  h.para_shape = r.u16();
  h.style = r.u8();
  h.breaks = r.u8();
  h.runs = r.u16();
  h.ranges = r.u16();
  h.segs = r.u16();
  h.instance = r.u32();
  return h;
}

Bytes encode_para_header(const ParaHeader& h, std::size_t original_size) {
  ByteWriter w;
  w.u32(h.chars);
  w.u32(h.control_mask);
  w.u16(h.para_shape);
  w.u8(h.style);
  w.u8(h.breaks);
  w.u16(h.runs);
  w.u16(h.ranges);
  w.u16(h.segs);
  w.u32(h.instance);
  if (original_size >= 24) w.u16(0);
  return w.take();
}

std::vector<LineSeg> decode_line_segs(ByteView payload) {
  std::vector<LineSeg> out;
  ByteReader r(payload);
  while (r.remaining() >= 36) {
    LineSeg s;
    s.text_start = r.u32();
    s.vert_pos = r.i32();
    s.line_height = r.i32();
    s.text_height = r.i32();
    s.baseline = r.i32();
    s.spacing = r.i32();
    s.horz_pos = r.i32();
    s.width = r.i32();
    s.flags = r.u32();
    out.push_back(s);
  }
  return out;
}

Bytes encode_line_segs(const std::vector<LineSeg>& segs) {
  ByteWriter w;
  for (const LineSeg& s : segs) {
    w.u32(s.text_start);
    w.i32(s.vert_pos);
    w.i32(s.line_height);
    w.i32(s.text_height);
    w.i32(s.baseline);
    w.i32(s.spacing);
    w.i32(s.horz_pos);
    w.i32(s.width);
    w.u32(s.flags);
  }
  return w.take();
}

PageDef decode_page_def(ByteView payload) {
  ByteReader r(payload);
  PageDef p;
  p.width = r.i32();
  p.height = r.i32();
  p.left = r.i32();
  p.right = r.i32();
  p.top = r.i32();
  p.bottom = r.i32();
  p.header = r.i32();
  p.footer = r.i32();
  p.gutter = r.i32();
  p.landscape = r.u32() & 1;
  if (!r.ok() || p.width <= 0 || p.height <= 0) return PageDef{};
  return p;
}

Bytes encode_page_def(const PageDef& p) {
  ByteWriter w;
  for (std::int32_t v :
       {p.width, p.height, p.left, p.right, p.top, p.bottom, p.header, p.footer, p.gutter})
    w.i32(v);
  w.u32(p.landscape ? 1 : 0);
  return w.take();
}

ObjectHeader decode_object_header(ByteView payload) {
  ByteReader r(payload);
  ObjectHeader h;
  h.ctrl = r.u32();
  h.attr = r.u32();
  h.vert = r.i32();
  h.horz = r.i32();
  h.width = r.i32();
  h.height = r.i32();
  return h;
}

Bytes encode_object_header(const ObjectHeader& h) {
  ByteWriter w;
  w.u32(h.ctrl);
  w.u32(h.attr);
  w.i32(h.vert);
  w.i32(h.horz);
  w.i32(h.width);
  w.i32(h.height);
  w.i32(0);    // z-order
  w.zeros(8);  // outer margins
  w.u32(0);    // instance id
  w.i32(0);    // page-break prevention
  w.u16(0);    // no description
  return w.take();
}

void patch_object_size(Bytes& payload, std::int32_t width, std::int32_t height) {
  put_i32(payload, 16, width);
  put_i32(payload, 20, height);
}

CellHeader decode_cell_header(ByteView payload) {
  ByteReader r(payload);
  CellHeader h;
  h.paras = r.i16();
  r.u32();
  h.cell.col = r.u16();
  h.cell.row = r.u16();
  h.cell.col_span = r.u16();
  h.cell.row_span = r.u16();
  h.cell.width = r.i32();
  h.cell.height = r.i32();
  r.skip(8);
  h.cell.border_fill = r.u16();
  if (h.cell.col_span == 0) h.cell.col_span = 1;
  if (h.cell.row_span == 0) h.cell.row_span = 1;
  return h;
}

Bytes encode_cell_header(const Cell& c, std::size_t paras) {
  ByteWriter w;
  w.u16(static_cast<std::uint32_t>(paras));
  w.u32(0);
  w.u16(c.col);
  w.u16(c.row);
  w.u16(c.col_span);
  w.u16(c.row_span);
  w.i32(c.width);
  w.i32(c.height);
  for (int i = 0; i < 2; ++i) w.u16(510);
  for (int i = 0; i < 2; ++i) w.u16(141);
  w.u16(c.border_fill);
  return w.take();
}

Bytes encode_table(const Table& t) {
  ByteWriter w;
  w.u32(0);
  w.u16(t.rows);
  w.u16(t.cols);
  w.u16(0);
  for (int i = 0; i < 2; ++i) w.u16(510);
  for (int i = 0; i < 2; ++i) w.u16(141);
  for (std::uint16_t r = 0; r < t.rows; ++r) {
    std::uint32_t n = 0;
    for (const Cell& c : t.cells) n += c.row == r;
    w.u16(n);
  }
  w.u16(t.border_fill);
  w.u16(0);
  return w.take();
}

void decode_table(ByteView payload, Table& t) {
  ByteReader r(payload);
  r.u32();
  t.rows = r.u16();
  t.cols = r.u16();
  r.skip(2 + 8 + 2 * std::size_t{t.rows});
  t.border_fill = r.u16();
}

std::uint16_t decode_picture_bin(ByteView payload) {
  ByteReader r(payload);
  r.seek(71);
  return r.u16();
}

Bytes encode_picture(std::uint16_t bin_id, std::int32_t width, std::int32_t height) {
  ByteWriter w;
  w.u32(0);
  w.i32(0);
  w.u32(0);
  w.zeros(32 + 16 + 8 + 3);
  w.u16(bin_id);
  w.u8(0);
  w.u32(0);
  w.u8(0);
  Bytes b = w.take();
  patch_picture(b, bin_id, width, height);
  return b;
}

void patch_picture(Bytes& b, std::uint16_t bin_id, std::int32_t width, std::int32_t height) {
  // Corners of the picture's rectangle, then its crop box.
  const std::int32_t corners[8] = {0, 0, width, 0, width, height, 0, height};
  for (int i = 0; i < 8; ++i) put_i32(b, 12 + 4 * i, corners[i]);
  put_i32(b, 52, width);
  put_i32(b, 56, height);
  put_u16(b, 71, bin_id);
}

Bytes encode_shape_component(std::int32_t width, std::int32_t height) {
  ByteWriter w;
  w.u32(kShapePicture);
  w.u32(kShapePicture);
  w.i32(0);
  w.i32(0);
  w.u16(0);
  w.u16(1);
  for (int i = 0; i < 2; ++i) {
    w.i32(width);
    w.i32(height);
  }
  w.u32(0);
  w.u16(0);
  w.i32(width / 2);
  w.i32(height / 2);
  w.u16(0);
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    w.u64(bits);
  }
  return w.take();
}

void patch_shape_component(Bytes& b, std::int32_t width, std::int32_t height) {
  put_i32(b, 28, width);
  put_i32(b, 32, height);
}

CharShape decode_char_shape(ByteView payload) {
  ByteReader r(payload);
  CharShape s;
  s.face = r.u16();
  r.seek(42);
  s.height = r.i32();
  const std::uint32_t attr = r.u32();
  s.italic = attr & 1;
  s.bold = attr & 2;
  r.skip(2);
  s.color = r.u32();
  if (!r.ok() || s.height <= 0) s.height = 1000;
  return s;
}

Bytes encode_char_shape(const CharShape& s) {
  ByteWriter w;
  for (int i = 0; i < 7; ++i) w.u16(s.face);
  for (int i = 0; i < 7; ++i) w.u8(100);
  w.zeros(7);
  for (int i = 0; i < 7; ++i) w.u8(100);
  w.zeros(7);
  w.i32(s.height);
  w.u32((s.italic ? 1u : 0u) | (s.bold ? 2u : 0u));
  w.zeros(2);
  w.u32(s.color);
  w.u32(0);
  w.u32(0xFFFFFFFF);
  w.u32(0xB2B2B2);
  w.u16(0);
  w.u32(0);
  return w.take();
}

ParaShape decode_para_shape(ByteView payload) {
  ByteReader r(payload);
  ParaShape s;
  s.align = static_cast<std::uint8_t>((r.u32() >> 2) & 7);
  s.left = r.i32();
  s.right = r.i32();
  s.indent = r.i32();
  s.before = r.i32();
  s.after = r.i32();
  s.line_spacing = r.i32();
  if (payload.size() >= 54) {
    r.seek(50);
    s.line_spacing = static_cast<std::int32_t>(r.u32());
  }
  if (!r.ok() || s.line_spacing <= 0 || s.line_spacing > 1000) s.line_spacing = 160;
  return s;
}

Bytes encode_para_shape(const ParaShape& s) {
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(s.align) << 2);
  for (std::int32_t v : {s.left, s.right, s.indent, s.before, s.after, s.line_spacing}) w.i32(v);
  w.u16(0);
  w.u16(0);
  w.u16(0);
  w.zeros(8);
  w.u32(0);
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(s.line_spacing));
  return w.take();
}

BorderFill decode_border_fill(ByteView payload) {
  ByteReader r(payload);
  BorderFill f;
  r.u16();
  for (int i = 0; i < 4; ++i) {
    f.line[i] = r.u8();
    r.u8();
    f.color = r.u32();
  }
  return f;
}

Bytes encode_border_fill(const BorderFill& f) {
  ByteWriter w;
  w.u16(0);
  for (int i = 0; i < 4; ++i) {
    w.u8(f.line[i]);
    w.u8(1);  // 0.12 mm
    w.u32(f.color);
  }
  w.u8(0);
  w.u8(0);
  w.u32(0);
  w.u32(0);
  return w.take();
}

BinDataHeader decode_bin_data(ByteView payload) {
  ByteReader r(payload);
  BinDataHeader h;
  h.attr = r.u16();
  if ((h.attr & 0xF) == 0) return h;  // a link to an outside file: nothing embedded
  h.id = r.u16();
  const std::uint16_t n = r.u16();
  h.ext = utf16_to_utf8(r.wchars(std::min<std::uint16_t>(n, 16)));
  return h;
}

Bytes encode_bin_data(std::uint16_t id, const std::string& ext) {
  ByteWriter w;
  w.u16(1);
  w.u16(id);
  const std::u16string e = utf8_to_utf16(ext);
  w.u16(static_cast<std::uint32_t>(e.size()));
  w.wchars(e);
  return w.take();
}

std::string bin_stream_name(std::uint16_t id, const std::string& ext) {
  char name[32];
  std::snprintf(name, sizeof name, "BIN%04X.", id);
  return std::string("BinData/") + name + ext;
}

}  // namespace norvane::engines::hwp
