#pragma once
// Documents a site team works with, built by our own writer for tests and benchmarks.
#include "model.hpp"

namespace norvane::engines::hwp::fixtures {

Bytes tiny_png();
Para text_para(std::u16string text, std::uint32_t shape = 0);
// Cells row by row, each holding one paragraph of its text; widths in HWP units.
Control table(std::uint16_t rows, std::uint16_t cols, const std::vector<std::u16string>& texts,
              std::int32_t col_width = 21000, std::int32_t row_height = 1800);
Control picture(std::uint16_t bin_id, std::int32_t width, std::int32_t height);
Para section_para(const PageDef& page = {});

// 공사일보: a title, the label table (공사명, 일자, 날씨, 작업내용) and body text.
Document daily_report();
// 사진 대지: three pages, each a table of 2 × 3 picture cells with 내용/조사번호/위치 labels.
Document photo_sheet();
// A table inside a table's cell, a second section and a paragraph over 8,000 characters.
Document assorted();

}  // namespace norvane::engines::hwp::fixtures
