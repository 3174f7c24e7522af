// The C interface as the page's bridge calls it: handles, the output slot, layouts as JSON.
#include "capi.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixtures.hpp"

using namespace norvane::engines::hwp;

namespace {

std::string out() {
  return std::string(reinterpret_cast<const char*>(nv_output_ptr()), nv_output_len());
}

int open(const Bytes& file) { return nv_hwp_open(file.data(), file.size()); }

}  // namespace

TEST(HwpCInterface, PhotoSheetServesSlotsTablesAndEdits) {
  const int doc = open(write_hwp(fixtures::photo_sheet(), true));
  ASSERT_GT(doc, 0) << out();
  EXPECT_EQ(nv_hwp_page_count(doc), 3);
  EXPECT_EQ(nv_hwp_section_count(doc), 1);
  ASSERT_EQ(nv_hwp_page_layout(doc, 1), 1);
  const auto page = nlohmann::json::parse(out());
  int images = 0, tables = 0;
  for (const auto& c : page["controls"]) {
    if (c["type"] == "image") {
      ++images;
      EXPECT_EQ(c["parentPara"], 4);
      EXPECT_EQ(c["cellPath"].size(), 1u);
    } else {
      ++tables;
      EXPECT_EQ(c["stableIndex"], 1);
      EXPECT_EQ(c["cells"].size(), 24u);
      EXPECT_FALSE(c.contains("cellPath"));
    }
  }
  EXPECT_EQ(images, 6);
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(page["runs"][0]["secIdx"], 0);
  EXPECT_EQ(page["runs"][0]["paraIdx"], 3);
  EXPECT_EQ(page["runs"][0]["text"], "현장 사진 대지 2");

  ASSERT_EQ(nv_hwp_page_of_para(doc, 0, 5), 1);
  EXPECT_EQ(out(), R"({"ok":true,"page":2})");
  nv_hwp_page_of_para(doc, 0, 99);
  EXPECT_EQ(out(), R"({"ok":false})");

  const std::int32_t label[] = {0, 2, 0, 2, 0};  // 내용 of the first block
  ASSERT_EQ(nv_hwp_para_text(doc, label, 5, 4000), 1);
  EXPECT_EQ(out(), "내용");
  EXPECT_EQ(nv_hwp_para_text(doc, label, 5, 1), 1);
  EXPECT_EQ(out(), "내");
  EXPECT_EQ(nv_hwp_list_para_count(doc, label, 5), 1);
  const std::int32_t missing[] = {0, 2, 0, 99, 0};
  EXPECT_EQ(nv_hwp_para_text(doc, missing, 5, 10), 0);
  EXPECT_EQ(nv_hwp_list_para_count(doc, missing, 5), -1);
  EXPECT_EQ(nv_hwp_para_text(doc, label, 4, 10), 0);

  const std::int32_t value[] = {0, 2, 0, 3, 0};
  const std::string text = "기초 배근 검측";
  ASSERT_EQ(nv_hwp_insert_text(doc, value, 5, 0, text.data(), text.size()), 1) << out();
  const Bytes png = fixtures::tiny_png();
  const std::int32_t slot[] = {0, 2, 0, 0, 0};
  ASSERT_EQ(nv_hwp_assign_picture(doc, slot, 5, 0, png.data(), png.size(), 300, 200, "png", 3), 1)
      << out();
  EXPECT_EQ(nv_hwp_assign_picture(doc, slot, 5, 3, png.data(), png.size(), 300, 200, "png", 3), 0);

  ASSERT_EQ(nv_hwp_export(doc, 1), 1);
  const std::string hwpx = out();
  nv_hwp_export_notes(doc);
  EXPECT_EQ(out(), "[]");
  nv_hwp_close(doc);
  EXPECT_EQ(nv_hwp_page_count(doc), -1);

  const int again = nv_hwp_open(reinterpret_cast<const std::uint8_t*>(hwpx.data()), hwpx.size());
  ASSERT_GT(again, 0) << out();
  nv_hwp_para_text(again, value, 5, 4000);
  EXPECT_EQ(out(), text);
  ASSERT_EQ(nv_hwp_render_page_svg(again, 0), 1);
  EXPECT_NE(out().find(">기초 배근 검측</text>"), std::string::npos);
  EXPECT_EQ(nv_hwp_render_page_svg(again, 3), 0);
  nv_hwp_close(again);
}

TEST(HwpCInterface, DamagedFilesGiveTheirError) {
  const Bytes junk = {'P', 'K', 3, 4, 0, 0};
  EXPECT_EQ(open(junk), 0);
  EXPECT_EQ(out(), "not a ZIP archive");
  EXPECT_EQ(nv_hwp_open(nullptr, 0), 0);
  EXPECT_EQ(out(), "not an HWP or HWPX document");
}
