// HWP 5.0 and HWPX into one model: what our writer puts in comes back out of both readers,
// untouched documents export as they came, and damaged or locked files are refused.
#include <gtest/gtest.h>

#include "codec.hpp"
#include "fixtures.hpp"
#include "hwp_payloads.hpp"

using namespace norvane::engines::hwp;

namespace {

struct Kind {
  const char* name;
  Format format;
  bool compressed;
};
const Kind kKinds[] = {
    {"hwp", Format::hwp, true}, {"hwp-plain", Format::hwp, false}, {"hwpx", Format::hwpx, true}};

Bytes write(const Document& doc, const Kind& kind) {
  return kind.format == Format::hwp ? write_hwp(doc, kind.compressed) : write_hwpx(doc);
}

Document open(const Bytes& file) {
  std::string error;
  auto doc = read_document(file, error);
  EXPECT_TRUE(doc) << error;
  return doc ? std::move(*doc) : Document{};
}

std::string u8(const std::u16string& s) { return utf16_to_utf8(s); }

std::vector<CfbStream> streams_of(const Bytes& file) {
  std::string error;
  auto s = read_compound_file(file, error);
  EXPECT_TRUE(s) << error;
  return s ? *s : std::vector<CfbStream>{};
}

Bytes& stream(std::vector<CfbStream>& streams, const std::string& path) {
  for (CfbStream& s : streams)
    if (s.path == path) return s.data;
  ADD_FAILURE() << path;
  static Bytes none;
  return none;
}

std::string open_error(const Bytes& file, const ReadLimits& limits = {}) {
  std::string error;
  EXPECT_FALSE(read_document(file, error, limits));
  return error;
}

}  // namespace

TEST(HwpModel, DailyReportReadsTheSameFromEveryFormat) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const Document doc = open(write(fixtures::daily_report(), kind));
    EXPECT_EQ(doc.format, kind.format);
    ASSERT_EQ(doc.sections.size(), 1u);
    const auto& paras = doc.sections[0].paras;
    ASSERT_EQ(paras.size(), 5u);
    EXPECT_EQ(paras[0].controls.at(0).kind, Control::Kind::section);
    EXPECT_EQ(doc.sections[0].page.width, 59528);
    EXPECT_EQ(u8(paras[1].text), "공 사 일 보");
    EXPECT_EQ(paras[1].runs.at(0).shape, 1u);
    EXPECT_EQ(paras[1].para_shape, 1);
    EXPECT_TRUE(doc.char_shapes.at(1).bold);
    EXPECT_EQ(doc.char_shapes.at(1).height, 2000);
    EXPECT_EQ(doc.para_shapes.at(1).align, 3);
    EXPECT_EQ(doc.char_shapes.at(2).color, 0x0000FFu);
    const Table& t = paras[2].controls.at(0).table;
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(t.cols, 2);
    ASSERT_EQ(t.cells.size(), 8u);
    EXPECT_EQ(u8(t.cells[6].paras[0].text), "작업내용");
    EXPECT_EQ(u8(t.cells[7].paras[0].text), "기초 콘크리트 타설");
    EXPECT_EQ(t.cells[7].row, 3);
    EXPECT_EQ(t.cells[7].col, 1);
    EXPECT_EQ(u8(paras[4].text), "Safety check: 12 workers, 2 crews.\t완료");
    EXPECT_EQ(u8(doc.fonts.at(1)), "맑은 고딕");
  }
}

TEST(HwpModel, PicturesNestedTablesAndSectionsSurvive) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const Document photos = open(write(fixtures::photo_sheet(), kind));
    ASSERT_EQ(photos.bins.size(), 1u);
    EXPECT_EQ(photos.bins[0].data, fixtures::tiny_png());
    EXPECT_EQ(photos.bins[0].ext, "png");
    const Para& holder = photos.sections[0].paras.at(2);
    const Control& pic = holder.controls.at(0).table.cells.at(0).paras.at(0).controls.at(0);
    EXPECT_EQ(pic.kind, Control::Kind::picture);
    EXPECT_EQ(pic.picture.bin_id, 1);
    EXPECT_EQ(pic.width, 19000);
    EXPECT_TRUE(photos.sections[0].paras.at(3).page_break);

    const Document doc = open(write(fixtures::assorted(), kind));
    ASSERT_EQ(doc.sections.size(), 2u);
    const Cell& outer = doc.sections[0].paras.at(1).controls.at(0).table.cells.at(1);
    EXPECT_EQ(u8(outer.paras.at(0).text), "안쪽 표");
    EXPECT_EQ(u8(outer.paras.at(0).controls.at(0).table.cells.at(3).paras.at(0).text), "라");
    EXPECT_GT(doc.sections[0].paras.at(2).text.size(), 8000u);
    EXPECT_TRUE(doc.sections[1].page.landscape);
    EXPECT_EQ(doc.sections[1].page.width, 84188);
  }
}

TEST(HwpModel, UntouchedDocumentsExportAsTheyCame) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const Bytes file = write(fixtures::photo_sheet(), kind);
    const Document doc = open(file);
    const Bytes again = export_same_format(doc);
    if (kind.format == Format::hwp) {
      auto a = streams_of(file), b = streams_of(again);
      ASSERT_EQ(a.size(), b.size());
      for (const CfbStream& s : a) EXPECT_EQ(stream(b, s.path), s.data) << s.path;
    } else {
      std::string error;
      auto a = read_zip(file, error), b = read_zip(again, error);
      ASSERT_TRUE(a && b);
      ASSERT_EQ(a->size(), b->size());
      for (std::size_t i = 0; i < a->size(); ++i) {
        EXPECT_EQ((*a)[i].name, (*b)[i].name);
        EXPECT_EQ((*a)[i].data, (*b)[i].data) << (*a)[i].name;
      }
    }
  }
}

TEST(HwpModel, UnknownRecordsAreKeptByteForByte) {
  Bytes file = write_hwp(fixtures::daily_report(), false);
  auto streams = streams_of(file);
  Bytes& section = stream(streams, "BodyText/Section0");
  std::string error;
  auto recs = parse_records(section, error, 1000, 16);
  ASSERT_TRUE(recs);
  // An unknown record under the title paragraph, with a payload past the short size form.
  Record odd{0x3F0, 1, Bytes(5000, 0xAB)};
  std::size_t title = 0;
  for (std::size_t i = 0, n = 0; i < recs->size(); ++i)
    if ((*recs)[i].tag == tag::kParaHeader && (*recs)[i].level == 0 && n++ == 1) title = i;
  recs->insert(recs->begin() + static_cast<long>(title) + 1, odd);
  section = write_records(*recs);
  file = write_compound_file(streams);
  const Document doc = open(file);
  EXPECT_EQ(u8(doc.sections[0].paras.at(1).text), "공 사 일 보");
  auto out = streams_of(export_same_format(doc));
  auto back = parse_records(stream(out, "BodyText/Section0"), error, 1000, 16);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at(title + 1).tag, 0x3F0);
  EXPECT_EQ(back->at(title + 1).payload, odd.payload);
}

TEST(HwpModel, RefusesLockedAndDamagedDocuments) {
  const Bytes good = write_hwp(fixtures::daily_report(), true);
  auto with_properties = [&](std::uint32_t properties) {
    auto streams = streams_of(good);
    Bytes& header = stream(streams, "FileHeader");
    for (int i = 0; i < 4; ++i) header[36 + i] = static_cast<std::uint8_t>(properties >> (8 * i));
    return write_compound_file(streams);
  };
  auto with_section = [&](Bytes section) {
    auto streams = streams_of(good);
    stream(streams, "BodyText/Section0") = std::move(section);
    return write_compound_file(streams);
  };
  EXPECT_EQ(open_error(with_properties(1 | 2)),
            "password-protected HWP documents cannot be opened");
  EXPECT_EQ(open_error(with_properties(1 | 4)), "distribution HWP documents cannot be opened");
  EXPECT_EQ(open_error(Bytes(good.begin(), good.begin() + good.size() / 2)).empty(), false);
  EXPECT_EQ(open_error(Bytes{'n', 'o', 'p', 'e'}), "not an HWP or HWPX document");

  // A section that inflates past the per-stream cap.
  ReadLimits small;
  small.max_stream_bytes = 1u << 20;
  EXPECT_EQ(open_error(with_section(deflate_raw(Bytes(8u << 20, 0))), small),
            "BodyText/Section0: compressed stream expands past its limit");

  // Without a caller's limits, a section past the default cap is refused as well.
  EXPECT_EQ(open_error(with_section(deflate_raw(Bytes(kMaxStreamBytes + 1, 0)))),
            "BodyText/Section0: compressed stream expands past its limit");

  // A record whose size runs past its stream, and records that jump two levels down.
  ByteWriter cut;
  cut.u32(tag::kParaHeader | (100u << 20));
  cut.zeros(10);
  EXPECT_EQ(open_error(with_section(deflate_raw(cut.data()))),
            "BodyText/Section0: record runs past the end of its stream");
  const Bytes deep =
      write_records({{tag::kParaHeader, 0, Bytes(24, 0)}, {tag::kParaText, 2, Bytes(2, 0)}});
  EXPECT_EQ(open_error(with_section(deflate_raw(deep))),
            "BodyText/Section0: records nest too deep");

  // Tables nested past the cap.
  Document nested = fixtures::daily_report();
  Control t = fixtures::table(1, 1, {u"x"});
  for (int i = 0; i < 10; ++i) {
    Control outer = fixtures::table(1, 1, {u""});
    outer.table.cells[0].paras[0].controls.push_back(t);
    t = outer;
  }
  nested.sections[0].paras[2].controls = {t};
  EXPECT_EQ(open_error(write_hwp(nested, true)), "tables nest too deep");
  EXPECT_EQ(open_error(write_hwpx(nested)), "tables nest too deep");
}

TEST(HwpModel, OtherFormatExportCarriesTheModel) {
  const Document hwp = open(write_hwp(fixtures::photo_sheet(), true));
  const Document hwpx = open(write_hwpx(hwp));
  EXPECT_EQ(hwpx.format, Format::hwpx);
  const Document back = open(write_hwp(hwpx, true));
  for (const Document* d : {&hwpx, &back}) {
    ASSERT_EQ(d->sections[0].paras.size(), hwp.sections[0].paras.size());
    EXPECT_EQ(d->sections[0].paras[1].text, hwp.sections[0].paras[1].text);
    EXPECT_EQ(d->bins.at(0).data, fixtures::tiny_png());
    EXPECT_EQ(d->sections[0].paras[2].controls.at(0).table.cells.size(), 24u);
  }
}

TEST(HwpModel, ControlsTheModelDoesNotKnowStayAndAreNamedWhenLeftOut) {
  std::string error;
  auto entries = read_zip(write_hwpx(fixtures::daily_report()), error);
  ASSERT_TRUE(entries);
  for (ZipEntry& e : *entries) {
    if (e.name != "Contents/section0.xml") continue;
    std::string xml(e.data.begin(), e.data.end());
    const std::size_t run = xml.find("<hp:t>공 사 일 보</hp:t>");
    ASSERT_NE(run, std::string::npos);
    xml.insert(run, "<hp:rect id=\"77\" odd=\"kept\"/>");
    e.data.assign(xml.begin(), xml.end());
  }
  const Document doc = open(write_zip(*entries));
  ASSERT_EQ(doc.sections[0].paras[1].controls.size(), 1u);
  EXPECT_EQ(doc.sections[0].paras[1].controls[0].kind, Control::Kind::other);
  auto again = read_zip(export_same_format(doc), error);
  bool kept = false;
  for (const ZipEntry& e : *again)
    kept |= std::string(e.data.begin(), e.data.end()).find("<hp:rect id=\"77\" odd=\"kept\"/>") !=
            std::string::npos;
  EXPECT_TRUE(kept);
  std::vector<std::string> left_out;
  const Document hwp = open(write_hwp(doc, true, &left_out));
  EXPECT_EQ(left_out, std::vector<std::string>{"1 control that HWP export does not model"});
  EXPECT_EQ(u8(hwp.sections[0].paras[1].text), "공 사 일 보");
}
