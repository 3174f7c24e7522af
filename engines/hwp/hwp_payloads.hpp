#pragma once
// Payloads of the HWP 5.0 records the model reads and writes, in one place for both ways.
#include <vector>

#include "model.hpp"

namespace norvane::engines::hwp {

constexpr std::uint32_t kCtrlSection = ctrl_id("secd"), kCtrlTable = ctrl_id("tbl "),
                        kCtrlObject = ctrl_id("gso "), kShapePicture = ctrl_id("$pic");

// Text as stored: control characters inline, extended and inline controls eight units long.
struct RawText {
  std::u16string visible;
  std::vector<std::uint32_t> raw_of_visible;  // raw position of each visible character
  std::vector<std::uint32_t> control_ids;     // extended controls in order
  std::uint32_t raw_length = 0;
};
RawText decode_text(ByteView payload);
std::uint32_t visible_of_raw(const RawText& text, std::uint32_t raw);
// Controls first, then the text, then the paragraph end.
Bytes encode_text(const std::vector<std::uint32_t>& controls, std::u16string_view visible);
std::uint32_t raw_length(const std::vector<std::uint32_t>& controls, std::u16string_view visible);

struct ParaHeader {
  std::uint32_t chars = 1, control_mask = 0;
  std::uint16_t para_shape = 0;
  std::uint8_t style = 0, breaks = 0;
  std::uint16_t runs = 1, ranges = 0, segs = 0;
  std::uint32_t instance = 0;
};
ParaHeader decode_para_header(ByteView payload);
Bytes encode_para_header(const ParaHeader& h, std::size_t original_size = 24);

std::vector<LineSeg> decode_line_segs(ByteView payload);
Bytes encode_line_segs(const std::vector<LineSeg>& segs);

PageDef decode_page_def(ByteView payload);
Bytes encode_page_def(const PageDef& page);

struct ObjectHeader {
  std::uint32_t ctrl = 0, attr = 0;
  std::int32_t vert = 0, horz = 0, width = 0, height = 0;
};
ObjectHeader decode_object_header(ByteView payload);
Bytes encode_object_header(const ObjectHeader& h);
void patch_object_size(Bytes& payload, std::int32_t width, std::int32_t height);

struct CellHeader {
  std::int16_t paras = 1;
  Cell cell;
};
CellHeader decode_cell_header(ByteView payload);
Bytes encode_cell_header(const Cell& cell, std::size_t paras);

Bytes encode_table(const Table& table);
void decode_table(ByteView payload, Table& table);

std::uint16_t decode_picture_bin(ByteView payload);
Bytes encode_picture(std::uint16_t bin_id, std::int32_t width, std::int32_t height);
void patch_picture(Bytes& payload, std::uint16_t bin_id, std::int32_t width, std::int32_t height);
Bytes encode_shape_component(std::int32_t width, std::int32_t height);
void patch_shape_component(Bytes& payload, std::int32_t width, std::int32_t height);

CharShape decode_char_shape(ByteView payload);
Bytes encode_char_shape(const CharShape& shape);
ParaShape decode_para_shape(ByteView payload);
Bytes encode_para_shape(const ParaShape& shape);
BorderFill decode_border_fill(ByteView payload);
Bytes encode_border_fill(const BorderFill& fill);

struct BinDataHeader {
  std::uint16_t attr = 1, id = 0;
  std::string ext;
};
BinDataHeader decode_bin_data(ByteView payload);
Bytes encode_bin_data(std::uint16_t id, const std::string& ext);
std::string bin_stream_name(std::uint16_t id, const std::string& ext);

}  // namespace norvane::engines::hwp
