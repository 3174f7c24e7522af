// The C interface as the page's bridge calls it: handles, the output slot, layouts as JSON.
#include "capi.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "fixtures.hpp"
#include "json_out.hpp"

using namespace norvane::engines::hwp;

namespace {

// Copies the output, so the result survives later calls that replace it.
std::string out() {
  return std::string(reinterpret_cast<const char*>(nv_output_ptr()), nv_output_len());
}

int open(const Bytes& file) { return nv_hwp_open(file.data(), file.size()); }

}  // namespace

// Runs one document through its whole life: open, query pages and paragraphs, edit, export as
// HWPX, close, then reopen the export to see that the edit survived.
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
      // The images sit inside a table cell, hence one path step, while the table itself is in the
      // body and has no cellPath.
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
  // An unknown paragraph still produces JSON, so the output is checked and not the return value.
  nv_hwp_page_of_para(doc, 0, 99);
  EXPECT_EQ(out(), R"({"ok":false})");

  const std::int32_t label[] = {0, 2, 0, 2, 0};  // 내용 of the first block
  ASSERT_EQ(nv_hwp_para_text(doc, label, 5, 4000), 1);
  EXPECT_EQ(out(), "내용");
  // A limit of 1 keeps one UTF-16 unit, which is one whole syllable here although it takes three
  // bytes in UTF-8.
  EXPECT_EQ(nv_hwp_para_text(doc, label, 5, 1), 1);
  EXPECT_EQ(out(), "내");
  EXPECT_EQ(nv_hwp_list_para_count(doc, label, 5), 1);
  // Cell 99 does not exist, so both the text and the list count must refuse it.
  const std::int32_t missing[] = {0, 2, 0, 99, 0};
  EXPECT_EQ(nv_hwp_para_text(doc, missing, 5, 10), 0);
  EXPECT_EQ(nv_hwp_list_para_count(doc, missing, 5), -1);
  // Four numbers cannot form a path: after section and paragraph, steps come in threes.
  EXPECT_EQ(nv_hwp_para_text(doc, label, 4, 10), 0);

  const std::int32_t value[] = {0, 2, 0, 3, 0};
  const std::string text = "기초 배근 검측";
  ASSERT_EQ(nv_hwp_insert_text(doc, value, 5, 0, text.data(), text.size()), 1) << out();
  const Bytes png = fixtures::tiny_png();
  const std::int32_t slot[] = {0, 2, 0, 0, 0};
  ASSERT_EQ(nv_hwp_assign_picture(doc, slot, 5, 0, png.data(), png.size(), 300, 200, "png", 3), 1)
      << out();
  // Control 3 is not there to take a picture, so the same call that worked for control 0 fails.
  EXPECT_EQ(nv_hwp_assign_picture(doc, slot, 5, 3, png.data(), png.size(), 300, 200, "png", 3), 0);

  ASSERT_EQ(nv_hwp_export(doc, 1), 1);
  // Has to be saved before the notes call, which reuses the output.
  const std::string hwpx = out();
  nv_hwp_export_notes(doc);
  EXPECT_EQ(out(), "[]");
  nv_hwp_close(doc);
  EXPECT_EQ(nv_hwp_page_count(doc), -1);

  const int again = nv_hwp_open(reinterpret_cast<const std::uint8_t*>(hwpx.data()), hwpx.size());
  ASSERT_GT(again, 0) << out();
  // The same path must lead to the inserted text in the reopened file.
  nv_hwp_para_text(again, value, 5, 4000);
  EXPECT_EQ(out(), text);
  ASSERT_EQ(nv_hwp_render_page_svg(again, 0), 1);
  EXPECT_NE(out().find(">기초 배근 검측</text>"), std::string::npos);
  EXPECT_EQ(nv_hwp_render_page_svg(again, 3), 0);
  nv_hwp_close(again);
}

TEST(HwpCInterface, DamagedFilesGiveTheirError) {
  // These bytes start like a ZIP archive, so the error comes from the ZIP reader; empty input
  // matches neither format and gets the general message.
  const Bytes junk = {'P', 'K', 3, 4, 0, 0};
  EXPECT_EQ(open(junk), 0);
  EXPECT_EQ(out(), "not a ZIP archive");
  EXPECT_EQ(nv_hwp_open(nullptr, 0), 0);
  EXPECT_EQ(out(), "not an HWP or HWPX document");
}

TEST(HwpCInterface, LayoutJsonAndUtf8WritersEscapeAndEncodeEveryCase) {
  JsonOut j;
  const std::string long_text(1000, 'x');
  j.begin_object().field("text", std::string_view("q\"b\\n\n\x01 한")).key("numbers").begin_array();
  // Numbers are rounded to two decimals without an exponent or trailing zeros: 12.345 gives 12.35,
  // and -0.004 gives 0, not -0.
  for (double v : {0.0, -0.004, -0.5, 3.1, 12.345, -1234.56, 1e12}) j.value(v);
  // Spelled as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal.
  j.value(std::int64_t{-9223372036854775807 - 1}).value(true).value(false).end_array();
  j.field("long", std::string_view(long_text)).key("empty").begin_array().end_array().end_object();
  const std::string json = j.take();
  EXPECT_EQ(json.substr(0, json.find(",\"long\"")),
            "{\"text\":\"q\\\"b\\\\n\\u000a\\u0001 한\",\"numbers\":[0,0,-0.5,3.1,12.35,-1234.56,"
            "1000000000000,-9223372036854775808,true,false]");
  const auto parsed = nlohmann::json::parse(json);
  EXPECT_EQ(parsed["long"], long_text);
  EXPECT_TRUE(parsed["empty"].empty());

  // UTF-16 input and its expected UTF-8. A lone surrogate half becomes U+FFFD, and literals are
  // split where a following letter would be read as another hex digit.
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"", ""},
      {u"A~", "A~"},
      {u"é한", "\xC3\xA9\xED\x95\x9C"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},            // a pair
      {u"a\xD83D", "a\xEF\xBF\xBD"},                   // high half at the end
      {u"\xDE00" u"b", "\xEF\xBF\xBD" "b"},            // low half alone
      {u"\xD83D" u"c", "\xEF\xBF\xBD" "c"},            // high half before a plain unit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_to_utf8(c.in), c.out);
    // Document text goes into layouts as ASCII escapes and reads back as the same text.
    JsonOut text;
    const std::string escaped = text.value(std::u16string_view(c.in)).take();
    // Where char is signed, UTF-8 bytes above 0x7F are negative, so b > 0 proves the text is plain
    // ASCII.
    EXPECT_TRUE(std::all_of(escaped.begin(), escaped.end(), [](char b) { return b > 0; })) << escaped;
    EXPECT_EQ(nlohmann::json::parse(escaped), c.out);
  }
  JsonOut quoted;
  EXPECT_EQ(quoted.value(std::u16string_view(u"\"\\\n한")).take(), R"("\"\\\u000a\ud55c")");
}
