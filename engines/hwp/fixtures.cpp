#include "fixtures.hpp"

namespace norvane::engines::hwp::fixtures {

Bytes tiny_png() {
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
          0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
          0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
          0xDA, 0x63, 0x64, 0xF8, 0xCF, 0x50, 0x0F, 0x00, 0x03, 0x86, 0x01, 0x80, 0x5A, 0x34,
          0x7D, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

Para text_para(std::u16string text, std::uint32_t shape) {
  Para p;
  p.text = std::move(text);
  p.runs.push_back({0, shape});
  return p;
}

Control table(std::uint16_t rows, std::uint16_t cols, const std::vector<std::u16string>& texts,
              std::int32_t col_width, std::int32_t row_height) {
  Control c;
  c.kind = Control::Kind::table;
  c.ctrl_id = ctrl_id("tbl ");
  c.table.rows = rows;
  c.table.cols = cols;
  c.table.border_fill = 1;
  c.width = col_width * cols;
  c.height = row_height * rows;
  for (std::uint16_t r = 0; r < rows; ++r)
    for (std::uint16_t k = 0; k < cols; ++k) {
      Cell cell;
      cell.row = r;
      cell.col = k;
      cell.width = col_width;
      cell.height = row_height;
      cell.border_fill = 1;
      const std::size_t i = std::size_t{r} * cols + k;
      cell.paras.push_back(text_para(i < texts.size() ? texts[i] : u""));
      c.table.cells.push_back(std::move(cell));
    }
  return c;
}

Control picture(std::uint16_t bin_id, std::int32_t width, std::int32_t height) {
  Control c;
  c.kind = Control::Kind::picture;
  c.ctrl_id = ctrl_id("gso ");
  c.picture.bin_id = bin_id;
  c.width = width;
  c.height = height;
  return c;
}

Para section_para(const PageDef& page) {
  Para p = text_para(u"");
  Control c;
  c.kind = Control::Kind::section;
  c.ctrl_id = ctrl_id("secd");
  c.page = page;
  p.controls.push_back(c);
  return p;
}

namespace {

Document base() {
  Document doc;
  doc.fonts = {u"함초롬바탕", u"맑은 고딕"};
  doc.char_shapes = {CharShape{}, CharShape{2000, true, false, 0x000000, 1},
                     CharShape{900, false, false, 0x0000FF, 0}};
  doc.para_shapes = {ParaShape{}, ParaShape{3, 0, 0, 0, 0, 0, 160}};
  doc.border_fills = {BorderFill{}};
  return doc;
}

}  // namespace

Document daily_report() {
  Document doc = base();
  Section s;
  s.paras.push_back(section_para());
  Para title = text_para(u"공 사 일 보", 1);
  title.para_shape = 1;
  s.paras.push_back(title);
  Para labels = text_para(u"");
  labels.controls.push_back(table(4, 2,
                                  {u"공사명", u"노르베인 신축공사", u"일자", u"2026-12-16", u"날씨",
                                   u"맑음", u"작업내용", u"기초 콘크리트 타설"}));
  s.paras.push_back(labels);
  s.paras.push_back(text_para(u"금일 작업은 계획대로 진행되었다. 특이사항 없음."));
  s.paras.push_back(text_para(u"Safety check: 12 workers, 2 crews.\t완료", 2));
  doc.sections.push_back(std::move(s));
  return doc;
}

Document photo_sheet() {
  Document doc = base();
  doc.bins.push_back({"png", tiny_png()});
  Section s;
  s.paras.push_back(section_para());
  for (int page = 0; page < 3; ++page) {
    Para title = text_para(u"현장 사진 대지 " + utf8_to_utf16(std::to_string(page + 1)), 1);
    title.page_break = page > 0;
    s.paras.push_back(title);
    // Per block: a row of two photo cells, then 내용 / 조사번호 / 위치 rows of label and value
    // pairs.
    std::vector<std::u16string> texts;
    for (int block = 0; block < 3; ++block) {
      texts.insert(texts.end(), {u"", u""});
      for (const char16_t* label : {u"내용", u"조사번호", u"위치"})
        texts.insert(texts.end(), {label, u""});
    }
    Control t = table(12, 2, texts, 21000, 1400);
    for (Cell& cell : t.table.cells)
      if (cell.row % 4 == 0) {
        cell.height = 14000;
        cell.paras[0].controls.push_back(picture(1, 19000, 13000));
      }
    t.height = 3 * (14000 + 3 * 1400);
    Para holder = text_para(u"");
    holder.controls.push_back(std::move(t));
    s.paras.push_back(std::move(holder));
  }
  doc.sections.push_back(std::move(s));
  return doc;
}

Document assorted() {
  Document doc = base();
  Section first;
  first.paras.push_back(section_para());
  Control outer = table(1, 2, {u"바깥 칸", u""});
  Para inner_holder = text_para(u"안쪽 표");
  inner_holder.controls.push_back(table(2, 2, {u"가", u"나", u"다", u"라"}, 9000, 1200));
  outer.table.cells[1].paras[0] = std::move(inner_holder);
  Para holder = text_para(u"");
  holder.controls.push_back(std::move(outer));
  first.paras.push_back(std::move(holder));
  std::u16string long_text;
  while (long_text.size() < 8500) long_text += u"콘크리트 타설 후 양생 관리. ";
  first.paras.push_back(text_para(long_text));
  doc.sections.push_back(std::move(first));
  Section second;
  PageDef landscape;
  std::swap(landscape.width, landscape.height);
  landscape.landscape = true;
  second.paras.push_back(section_para(landscape));
  second.paras.push_back(text_para(u"두 번째 구역"));
  second.page = landscape;
  doc.sections.push_back(std::move(second));
  return doc;
}

}  // namespace norvane::engines::hwp::fixtures
