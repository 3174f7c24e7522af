// Pages, text runs and control boxes of our fixtures, the same from HWP and HWPX.
#include "layout.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

using namespace norvane::engines::hwp;

namespace {

Document reopen(const Document& doc, bool hwpx) {
  std::string error;
  auto read = read_document(hwpx ? write_hwpx(doc) : write_hwp(doc, true), error);
  EXPECT_TRUE(read) << error;
  return read ? std::move(*read) : Document{};
}

std::string page_text(const PageLayout& page) {
  std::string out;
  for (const TextRun& r : page.runs) out += utf16_to_utf8(r.text) + "|";
  return out;
}

}  // namespace

TEST(HwpLayout, DailyReportIsOneA4PageWithItsLabelTable) {
  for (bool hwpx : {false, true}) {
    const DocumentLayout layout = layout_document(reopen(fixtures::daily_report(), hwpx));
    ASSERT_EQ(layout.pages.size(), 1u);
    const PageLayout& page = layout.pages[0];
    EXPECT_EQ(page.width, 794);
    EXPECT_EQ(page.height, 1123);
    const std::string text = page_text(page);
    for (const char* want :
         {"공 사 일 보", "공사명", "노르베인 신축공사", "작업내용", "금일 작업은"})
      EXPECT_NE(text.find(want), std::string::npos) << want;
    ASSERT_EQ(page.tables.size(), 1u);
    const TableBox& t = page.tables[0];
    EXPECT_EQ(t.para, 2u);
    EXPECT_EQ(t.stable_index, 0);
    EXPECT_EQ(t.cells.size(), 8u);
    EXPECT_TRUE(t.cell_path.empty());
    // The title is centred; the label cells sit in two columns inside the body.
    const TextRun* title = nullptr;
    for (const TextRun& r : page.runs)
      if (utf16_to_utf8(r.text) == "공 사 일 보") title = &r;
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->x + title->w / 2, 794 / 2.0, 2);
    EXPECT_NEAR(t.cells[1].x - t.cells[0].x, 21000 / 75.0, 0.01);
    EXPECT_GT(t.y, title->y);
    for (const TextRun& r : page.runs) {
      EXPECT_GE(r.x, 8504 / 75.0 - 0.01);
      EXPECT_LE(r.x + r.w, 794 - 8504 / 75.0 + 0.5) << utf16_to_utf8(r.text);
    }
    EXPECT_EQ(layout.page_of_para[0][4], 0);
  }
}

TEST(HwpLayout, PhotoSheetHasThreePagesOfSixSlots) {
  for (bool hwpx : {false, true}) {
    const DocumentLayout layout = layout_document(reopen(fixtures::photo_sheet(), hwpx));
    ASSERT_EQ(layout.pages.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
      const PageLayout& page = layout.pages[p];
      ASSERT_EQ(page.images.size(), 6u);
      ASSERT_EQ(page.tables.size(), 1u);
      EXPECT_EQ(page.tables[0].stable_index, static_cast<int>(p));
      for (const ImageBox& img : page.images) {
        EXPECT_EQ(img.para, 2 + 2 * p);
        ASSERT_EQ(img.cell_path.size(), 1u);
        EXPECT_EQ(img.cell_path[0].cell % 8 < 2, true);
        EXPECT_NEAR(img.w, 19000 / 75.0, 0.01);
      }
      EXPECT_NE(page_text(page).find("조사번호"), std::string::npos);
      EXPECT_EQ(layout.page_of_para[0][1 + 2 * p], static_cast<int>(p));
    }
  }
}

TEST(HwpLayout, LongParagraphsFlowOverPagesAndSectionsStartNewOnes) {
  const DocumentLayout layout = layout_document(reopen(fixtures::assorted(), false));
  ASSERT_GE(layout.pages.size(), 4u);
  EXPECT_EQ(layout.page_of_para[0][2], 0);
  const PageLayout& last = layout.pages.back();
  EXPECT_EQ(last.sec, 1u);
  EXPECT_EQ(last.width, 1123);
  EXPECT_EQ(last.height, 794);
  EXPECT_EQ(layout.page_of_para[1][1], static_cast<int>(layout.pages.size()) - 1);
  // The nested table is laid out inside its cell, with the path to that cell.
  const PageLayout& first = layout.pages[0];
  ASSERT_EQ(first.tables.size(), 2u);
  const TableBox& inner = first.tables[1];
  ASSERT_EQ(inner.cell_path.size(), 1u);
  EXPECT_EQ(inner.cell_path[0].cell, 1u);
  EXPECT_GE(inner.x, first.tables[0].cells[1].x);
  EXPECT_LE(inner.y + inner.h, first.tables[0].y + first.tables[0].h + 0.01);
  for (const PageLayout& page : layout.pages)
    for (const TextRun& r : page.runs)
      EXPECT_LE(r.y + r.h, page.height - (4252 + 4252) / 75.0 + 0.5);
}
