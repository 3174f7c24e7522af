// Pages as SVG: the text, table borders and pictures of a page, and nothing but our own elements.
#include "svg.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fixtures.hpp"

using namespace norvane::engines::hwp;

namespace {

// Every element and attribute of the SVG, which must parse as XML.
void check_only_our_elements(const std::string& svg) {
  std::string error;
  auto doc = parse_xml(svg, error);
  // A fatal assertion returns from this helper alone, so the calling test still goes on to its own
  // checks.
  ASSERT_TRUE(doc) << error;
  // The two sets are the whole vocabulary allowed: markup with a new element or attribute fails
  // until its name is added here.
  const std::set<std::string> elements = {"svg", "rect", "line", "image", "text"};
  const std::set<std::string> attrs = {"xmlns",
                                       "width",
                                       "height",
                                       "viewBox",
                                       "x",
                                       "y",
                                       "x1",
                                       "y1",
                                       "x2",
                                       "y2",
                                       "fill",
                                       "stroke",
                                       "stroke-width",
                                       "stroke-dasharray",
                                       "href",
                                       "preserveAspectRatio",
                                       "font-size",
                                       "font-family",
                                       "font-weight",
                                       "font-style",
                                       "xml:space"};
  // Held in a std::function so that the lambda can call itself. The walk starts at the document
  // node and looks at children, so the root element is checked too.
  std::function<void(const XmlNode&)> walk = [&](const XmlNode& n) {
    for (const auto& c : n.children) {
      if (c->kind != XmlNode::Kind::element) continue;
      EXPECT_TRUE(elements.count(c->name)) << c->name;
      for (const auto& [k, v] : c->attrs) {
        EXPECT_TRUE(attrs.count(k)) << k;
        if (k == "href") {
          // Searching from position 0 makes rfind a prefix test. The message is cut to 40
          // characters because a data URL can be very long.
          EXPECT_EQ(v.rfind("data:image/", 0), 0u) << v.substr(0, 40);
        }
      }
      walk(*c);
    }
  };
  walk(*doc);
}

// Writes the document as a file and reads it back first, so the page shows what survives the
// format, not the fixture in memory. Pages count from 0, and `at` throws if the layout has too
// few.
std::string svg_of(const Document& doc, std::size_t page) {
  std::string error;
  auto read = read_document(write_hwp(doc, true), error);
  EXPECT_TRUE(read) << error;
  const DocumentLayout layout = layout_document(*read);
  return render_page_svg(*read, layout.pages.at(page));
}

}  // namespace

TEST(HwpSvg, DailyReportPageShowsItsTextAndTable) {
  const std::string svg = svg_of(fixtures::daily_report(), 0);
  check_only_our_elements(svg);
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"794\" height=\"1123\"", 0),
            0u);
  // The leading '>' and closing tag pin the full content of a text element, so a phrase split over
  // two elements would not match.
  for (const char* want :
       {">공 사 일 보</text>", ">노르베인 신축공사</text>", "font-weight=\"bold\"",
        "font-family=\"맑은 고딕, NanumGothic, sans-serif\"", "fill=\"#ff0000\"", "<line "})
    EXPECT_NE(svg.find(want), std::string::npos) << want;
}

TEST(HwpSvg, PicturesBecomeDataUrlsOrTheirBox) {
  Document doc = fixtures::photo_sheet();
  std::string svg = svg_of(doc, 0);
  check_only_our_elements(svg);
  EXPECT_NE(svg.find("href=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  // The bytes change before svg_of writes the file, so the renderer meets them as a stored
  // picture. The page must then have a dashed outline and no image element.
  doc.bins[0].data = {'<', 's', 'v', 'g', '>'};  // not a picture format we show
  svg = svg_of(doc, 0);
  check_only_our_elements(svg);
  EXPECT_EQ(svg.find("<image"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
}

TEST(HwpSvg, HostileTextStaysText) {
  Document doc = fixtures::daily_report();
  doc.sections[0].paras[3].text = u"<script>alert('x')</script> & \"onload=\" <foreignObject>";
  // Unescaped, the quote would end the font-family value and start an onload attribute, which the
  // attribute set does not hold.
  doc.fonts[0] = u"A\" onload=\"alert(1)";
  const std::string svg = svg_of(doc, 0);
  check_only_our_elements(svg);
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("<foreignObject"), std::string::npos);
  // Apostrophes stay as they are, while double quotes become entities even in element text.
  EXPECT_NE(svg.find("&lt;script&gt;alert('x')&lt;/script&gt; &amp; &quot;onload=&quot;"),
            std::string::npos);
}
