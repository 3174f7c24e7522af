#pragma once
// One model for HWP 5.0 and HWPX documents: sections of paragraphs with their controls
// (section definitions, tables with cells, pictures), the shapes they refer to and the
// embedded pictures. Lengths are HWP units, 7200 to the inch.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "cfb.hpp"
#include "records.hpp"
#include "xml.hpp"
#include "zip.hpp"

namespace norvane::engines::hwp {

enum class Format { hwp, hwpx };

struct PageDef {
  std::int32_t width = 59528, height = 84188;  // A4
  std::int32_t left = 8504, right = 8504, top = 5668, bottom = 4252;
  std::int32_t header = 4252, footer = 4252, gutter = 0;
  bool landscape = false;
};

struct LineSeg {
  std::uint32_t text_start = 0;
  std::int32_t vert_pos = 0, line_height = 1000, text_height = 1000, baseline = 850, spacing = 600,
               horz_pos = 0, width = 0;
  std::uint32_t flags = 0x60000;
};

struct CharRun {
  std::uint32_t pos = 0;  // first character, in visible text
  std::uint32_t shape = 0;
};

struct Para;

// Border fills are named by 1-based ids, as both formats do; 0 names none.
struct Cell {
  std::uint16_t row = 0, col = 0, row_span = 1, col_span = 1;
  std::int32_t width = 0, height = 0;
  std::uint16_t border_fill = 0;
  std::vector<Para> paras;
};

struct Table {
  std::uint16_t rows = 0, cols = 0;
  std::uint16_t border_fill = 0;
  std::vector<Cell> cells;
};

struct Picture {
  std::uint16_t bin_id = 0;  // 1-based index into Document::bins
};

struct Control {
  enum class Kind { section, table, picture, other };
  Kind kind = Kind::other;
  std::uint32_t ctrl_id = 0;  // four characters, as HWP names controls
  std::int32_t width = 0, height = 0;
  PageDef page;  // section definitions
  Table table;
  Picture picture;
};

struct Para {
  std::u16string text;  // visible text; tab and line break as \t and \n
  std::uint16_t para_shape = 0;
  std::uint8_t style = 0;
  bool page_break = false;
  std::vector<CharRun> runs;
  std::vector<LineSeg> segs;
  std::vector<Control> controls;
};

struct Section {
  PageDef page;
  std::vector<Para> paras;
};

struct CharShape {
  std::int32_t height = 1000;  // 1/100 pt
  bool bold = false, italic = false;
  std::uint32_t color = 0;  // 0x00BBGGRR
  std::uint16_t face = 0;
};

struct ParaShape {
  std::uint8_t align = 0;  // 0 justify, 1 left, 2 right, 3 centre
  std::int32_t left = 0, right = 0, indent = 0, before = 0, after = 0;
  std::int32_t line_spacing = 160;  // percent
};

struct BorderFill {
  std::uint8_t line[4] = {1, 1, 1, 1};  // left, right, top, bottom; 0 draws nothing
  std::uint32_t color = 0;
};

// Pictures refer to their item by a 1-based id: item `id` is bins[id - 1].
struct BinItem {
  std::string ext;  // "png", "jpg" …
  Bytes data;
};

// What a document holds besides its model, so the same format comes back out untouched.
struct HwpSource {
  std::uint32_t version = 0x05000300;
  std::uint32_t properties = 0;
  std::vector<CfbStream> streams;
  std::vector<Record> docinfo;
  std::vector<std::vector<Record>> sections;
  bool docinfo_dirty = false;
  std::vector<bool> sections_dirty;
};

struct HwpxSource {
  std::vector<ZipEntry> entries;
  XmlNode header;
  XmlNode content;  // Contents/content.hpf
  std::vector<std::string> section_names;
  std::vector<XmlNode> sections;
  bool header_dirty = false, content_dirty = false;
  std::vector<bool> sections_dirty;
};

struct Document {
  Format format = Format::hwp;
  bool compressed = true;
  std::vector<std::u16string> fonts;
  std::vector<CharShape> char_shapes{CharShape{}};
  std::vector<ParaShape> para_shapes{ParaShape{}};
  std::vector<BorderFill> border_fills{BorderFill{}};
  std::vector<BinItem> bins;
  std::vector<Section> sections;
  std::optional<HwpSource> hwp;
  std::optional<HwpxSource> hwpx;
};

// Real templates, photos included, run to a few tens of MiB; past these a file is refused
// before the web build's memory runs out.
inline constexpr std::size_t kMaxStreamBytes = 32u << 20;
inline constexpr std::size_t kMaxDocumentBytes = 96u << 20;

struct ReadLimits {
  std::size_t max_stream_bytes = kMaxStreamBytes;
  std::size_t max_file_bytes = kMaxDocumentBytes;  // all inflated streams together
  std::size_t max_records = 4'000'000;
  std::size_t max_level = 64;
  std::size_t max_table_depth = 8;
};

// Either format, told apart by its first bytes.
std::optional<Document> read_document(ByteView file, std::string& error,
                                      const ReadLimits& limits = {});
std::optional<Document> read_hwp(ByteView file, std::string& error, const ReadLimits& limits = {});
std::optional<Document> read_hwpx(ByteView file, std::string& error, const ReadLimits& limits = {});

// Writes the model alone (a new document, or the other format's export); what the model
// holds but the format written cannot carry is named in `left_out`.
Bytes write_hwp(const Document& doc, bool compressed, std::vector<std::string>* left_out = nullptr);
Bytes write_hwpx(const Document& doc, std::vector<std::string>* left_out = nullptr);

// The document as it came in, with its edits: everything untouched stays as it was.
Bytes export_same_format(const Document& doc);

// Rebuilds one section's model from its source after an edit.
bool reread_section(Document& doc, std::size_t section, std::string& error);

// The record list of one section as the model gives it, for the writer and for edits.
void append_para_records(const Para& p, std::uint16_t level, std::vector<Record>& out);
bool parse_hwp_section(const std::vector<Record>& recs, const ReadLimits& limits, Section& out,
                       std::string& error);

}  // namespace norvane::engines::hwp
