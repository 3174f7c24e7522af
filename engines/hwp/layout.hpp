#pragma once
// Pages from the page definitions and the paragraphs' flow. Positions are SVG page pixels,
// 96 to the inch (75 HWP units to the pixel): A4 is 794 × 1123.
#include <vector>

#include "model.hpp"

namespace norvane::engines::hwp {

// From a section's paragraph to a cell's paragraph: control, cell and paragraph, repeated.
struct PathStep {
  std::size_t control = 0, cell = 0, para = 0;
};
using CellPath = std::vector<PathStep>;

struct TextRun {
  std::size_t sec = 0, para = 0;
  CellPath cell_path;
  double x = 0, y = 0, w = 0, h = 0, baseline = 0;
  std::u16string text;
  std::uint32_t shape = 0;
};

struct CellBox {
  std::size_t index = 0;
  std::uint16_t row = 0, col = 0, row_span = 1, col_span = 1, border_fill = 0;
  double x = 0, y = 0, w = 0, h = 0;
};

struct TableBox {
  std::size_t sec = 0, para = 0, control = 0;
  CellPath cell_path;  // empty for a table in the body
  int stable_index = -1;
  std::uint16_t rows = 0, cols = 0;
  double x = 0, y = 0, w = 0, h = 0;
  std::vector<CellBox> cells;  // those on this page
};

struct ImageBox {
  std::size_t sec = 0, para = 0, control = 0;
  CellPath cell_path;
  std::uint16_t bin_id = 0;
  double x = 0, y = 0, w = 0, h = 0;
};

struct PageLayout {
  std::size_t sec = 0;
  double width = 0, height = 0;
  std::vector<TextRun> runs;
  std::vector<TableBox> tables;
  std::vector<ImageBox> images;
};

struct DocumentLayout {
  std::vector<PageLayout> pages;
  std::vector<std::vector<int>> page_of_para;  // per section, per paragraph; -1 when unplaced
};

DocumentLayout layout_document(const Document& doc);

// Line segments of a paragraph set in `width` HWP units, for a paragraph whose text changed.
std::vector<LineSeg> line_segs_for(const Document& doc, const Para& para, std::int32_t width);

// The paragraph a path names, or null.
const Para* para_at(const Document& doc, std::size_t sec, std::size_t para, const CellPath& path);
// Width of the text column the paragraph is set in.
std::int32_t column_width(const Document& doc, std::size_t sec, std::size_t para,
                          const CellPath& path);

constexpr double kUnitsPerPixel = 75.0;

}  // namespace norvane::engines::hwp
