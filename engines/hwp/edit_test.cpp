// Filling a daily report and a photo sheet: text replaced in body and cell paragraphs,
// pictures assigned, then exported to both formats and reopened.
#include "edit.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

using namespace norvane::engines::hwp;

namespace {

Document reopen(const Bytes& file) {
  std::string error;
  auto doc = read_document(file, error);
  EXPECT_TRUE(doc) << error;
  return doc ? std::move(*doc) : Document{};
}

Document fixture(const Document& doc, bool hwpx) {
  return reopen(hwpx ? write_hwpx(doc) : write_hwp(doc, true));
}

std::string text_at(const Document& doc, const ParaAddress& at) {
  const Para* p = para_at(doc, at.sec, at.para, at.path);
  return p ? utf16_to_utf8(p->text) : "<none>";
}

void replace(Document& doc, const ParaAddress& at, const std::u16string& text) {
  std::string error;
  const Para* p = para_at(doc, at.sec, at.para, at.path);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(delete_text(doc, at, 0, p->text.size(), error)) << error;
  ASSERT_TRUE(insert_text(doc, at, 0, text, error)) << error;
}

const ParaAddress kWorkCell{0, 2, {{0, 7, 0}}};  // 작업내용's value cell
const ParaAddress kBody{0, 3, {}};

}  // namespace

TEST(HwpEdit, FillsADailyReportAndKeepsTheRestAsItWas) {
  for (bool hwpx : {false, true}) {
    SCOPED_TRACE(hwpx ? "hwpx" : "hwp");
    Document doc = fixture(fixtures::daily_report(), hwpx);
    const std::u16string body(900, u'가');
    replace(doc, kWorkCell, u"철근 배근\t검측 완료");
    replace(doc, kBody, body);
    EXPECT_EQ(text_at(doc, kWorkCell), "철근 배근\t검측 완료");
    EXPECT_EQ(text_at(doc, {0, 1, {}}), "공 사 일 보");
    // The edited paragraph carries fresh line segments: one per line our layout sets.
    const Para* p = para_at(doc, 0, 3, {});
    const std::int32_t width = column_width(doc, 0, 3, {});
    EXPECT_EQ(p->segs.size(), line_segs_for(doc, *p, width).size());
    EXPECT_GT(p->segs.size(), 10u);

    const Document same = reopen(export_same_format(doc));
    EXPECT_EQ(same.format, doc.format);
    EXPECT_EQ(text_at(same, kWorkCell), "철근 배근\t검측 완료");
    EXPECT_EQ(text_at(same, kBody), utf16_to_utf8(body));
    EXPECT_EQ(same.sections[0].paras[3].segs.size(), p->segs.size());
    std::vector<std::string> left_out;
    const Document other = reopen(export_other_format(doc, left_out));
    EXPECT_NE(other.format, doc.format);
    EXPECT_TRUE(left_out.empty());
    EXPECT_EQ(text_at(other, kWorkCell), "철근 배근\t검측 완료");
    EXPECT_EQ(other.sections[0].paras[2].controls[0].table.cells.size(), 8u);
  }
}

TEST(HwpEdit, InsertAndDeleteKeepCharacterShapesWithTheirText) {
  for (bool hwpx : {false, true}) {
    SCOPED_TRACE(hwpx ? "hwpx" : "hwp");
    Document doc = fixtures::daily_report();
    doc.sections[0].paras[3].runs = {{0, 0}, {3, 2}};  // "금일 " plain, the rest blue
    doc = fixture(doc, hwpx);
    std::string error;
    ASSERT_TRUE(insert_text(doc, kBody, 0, u"[확인] ", error)) << error;
    ASSERT_TRUE(delete_text(doc, kBody, 5, 3, error)) << error;  // "금일 "
    const Para& p = doc.sections[0].paras[3];
    EXPECT_EQ(utf16_to_utf8(p.text), "[확인] 작업은 계획대로 진행되었다. 특이사항 없음.");
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[1].pos, 5u);
    EXPECT_EQ(p.runs[1].shape, 2u);
    // Past the end and out of range: clamped, or refused for a paragraph that is not there.
    ASSERT_TRUE(insert_text(doc, kBody, 10000, u"!", error));
    EXPECT_EQ(utf16_to_utf8(doc.sections[0].paras[3].text).back(), '!');
    EXPECT_FALSE(insert_text(doc, {0, 99, {}}, 0, u"x", error));
    EXPECT_FALSE(delete_text(doc, {0, 2, {{0, 50, 0}}}, 0, 1, error));
  }
}

TEST(HwpEdit, AssignsPicturesFittedInTheirBox) {
  for (bool hwpx : {false, true}) {
    SCOPED_TRACE(hwpx ? "hwpx" : "hwp");
    Document doc = fixture(fixtures::photo_sheet(), hwpx);
    const ParaAddress slot{0, 4, {{0, 1, 0}}};  // page 2, right photo of the first block
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};
    std::string error;
    ASSERT_TRUE(assign_picture(doc, slot, 0, jpeg, 400, 100, "JPEG", error)) << error;
    EXPECT_FALSE(assign_picture(doc, slot, 1, jpeg, 400, 100, "jpg", error));
    EXPECT_FALSE(
        assign_picture(doc, {0, 4, {{0, 2, 0}}}, 0, jpeg, 400, 100, "jpg", error));  // a label cell
    EXPECT_FALSE(assign_picture(doc, slot, 0, jpeg, 400, 100, "../x", error));
    for (const Document& d : {reopen(export_same_format(doc)), [&] {
                                std::vector<std::string> left_out;
                                return reopen(export_other_format(doc, left_out));
                              }()}) {
      ASSERT_EQ(d.bins.size(), 2u);
      EXPECT_EQ(d.bins[1].data, jpeg);
      EXPECT_EQ(d.bins[1].ext, "jpg");
      const Control& pic = para_at(d, 0, 4, slot.path)->controls[0];
      EXPECT_EQ(pic.picture.bin_id, 2);
      EXPECT_EQ(pic.width, 19000);  // 4:1 inside 19000 × 13000
      EXPECT_EQ(pic.height, 4750);
      // The other slots keep the first picture.
      EXPECT_EQ(para_at(d, 0, 4, {{0, 0, 0}})->controls[0].picture.bin_id, 1);
    }
  }
}
