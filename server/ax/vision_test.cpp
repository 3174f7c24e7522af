/*
 * These tests draw small plans with OpenCV strokes on a white page, pass them through read_plan
 * and check what the room, outline, title block and dimension functions make of the result. The
 * expected numbers come from the drawn coordinates, with tolerances for stroke width and for the
 * closing of gaps. The AxMasks tests instead use OpenCV's own labelling and closing as the
 * reference for the project's faster-shaped equivalents, on seeded random masks. Each test builds
 * its own page or masks, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "ax/masks.hpp"
#include "ax/vision.hpp"

using namespace norvane::server::ax;

namespace {

// Stroke width of the drawn walls in pixels; even, so that half a wall is a whole offset in
// room().
constexpr int kWall = 4;

// cv::Mat takes rows first: x runs to 799 and y to 599, and the page has 480000 pixels, the base
// of the area fractions below.
cv::Mat blank() { return cv::Mat(600, 800, CV_8UC1, cv::Scalar(255)); }

void wall(cv::Mat& page, cv::Point a, cv::Point b) { cv::line(page, a, b, cv::Scalar(0), kWall); }

// A room of w × h pixels between the inner faces of walls drawn on its edges.
void room(cv::Mat& page, cv::Rect inner, int door_gap = 0) {
  // Strokes are centred on their line, so the rectangle moves out by half a wall on each side: an
  // inner 300 × 200 at (200, 150) gives centre lines of 304 × 204 at (198, 148).
  int half = kWall / 2;
  cv::Rect centre(inner.x - half, inner.y - half, inner.width + kWall, inner.height + kWall);
  wall(page, centre.tl(), {centre.br().x, centre.y});
  wall(page, {centre.br().x, centre.y}, centre.br());
  wall(page, centre.tl(), {centre.x, centre.br().y});
  // The bottom wall is drawn in two pieces around its middle. With a gap of 20 in that room they
  // end at x 340 and 360; with 0 they meet. Thick strokes have rounded ends, so the clear opening
  // is a little narrower than door_gap.
  int middle = centre.x + centre.width / 2;
  wall(page, {centre.x, centre.br().y}, {middle - door_gap / 2, centre.br().y});
  wall(page, {middle + door_gap / 2, centre.br().y}, centre.br());
}

// Within two pixels at each corner.
void expect_box_near(const std::optional<cv::Rect>& found, const cv::Rect& expected) {
  // A fatal assertion in a helper leaves only the helper, so the calling test goes on; here it
  // keeps an empty optional from being dereferenced.
  ASSERT_TRUE(found);
  EXPECT_NEAR(found->x, expected.x, 2);
  EXPECT_NEAR(found->y, expected.y, 2);
  EXPECT_NEAR(found->br().x, expected.br().x, 2);
  EXPECT_NEAR(found->br().y, expected.br().y, 2);
}

}  // namespace

TEST(AxVision, RoomsAreEnclosedBackground) {
  struct Case {
    const char* name;
    int door_gap;
    bool found;
  } cases[] = {{"closed", 0, true}, {"door gap", 20, true}, {"leak wider than a door", 140, false}};
  for (const auto& c : cases) {
    // The same room is drawn each time and only the opening changes: at 140 pixels the inside
    // stays joined to the outside, so no enclosed background remains.
    auto page = blank();
    cv::Rect inner(200, 150, 300, 200);
    room(page, inner, c.door_gap);
    auto plan = read_plan(page);
    EXPECT_NEAR(plan.wall_px, kWall, 1) << c.name;
    auto rooms = find_enclosures(plan, 0.002, 0.6);
    // Ends the test on a wrong count, since rooms[0] is read below.
    ASSERT_EQ(rooms.size(), c.found ? 1u : 0u) << c.name;
    if (!c.found) continue;
    // Measured on the centre of the walls, as plans are.
    double centre = (inner.width + kWall) * (inner.height + kWall);
    // The centre lines enclose 304 × 204 = 62016, so the tolerance is about 620. The area between
    // the inner faces, 60000, would miss it by 2016: the check tells the two ways of measuring
    // apart.
    EXPECT_NEAR(rooms[0].area_px, centre, centre * 0.01) << c.name;
    // Four corners also mean that the closed door leaves no notch in the outline.
    EXPECT_EQ(rooms[0].polygon.size(), 4u) << c.name;
  }
}

TEST(AxVision, LShapedRoomKeepsItsShapeAndText) {
  auto page = blank();
  // An upper arm of 400 × 150 with a lower arm of 200 × 200 under its left half; the inner corner
  // is at (300, 250).
  std::vector<cv::Point> outline = {{100, 100}, {500, 100}, {500, 250}, {300, 250}, {300, 450}, {100, 450}};
  cv::polylines(page, outline, true, cv::Scalar(0), kWall);
  cv::putText(page, "LIVING", {150, 200}, cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0), 1);
  auto plan = read_plan(page);
  auto rooms = find_enclosures(plan, 0.002, 0.6);
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_GE(rooms[0].polygon.size(), 6u);  // the inner corner may come out chamfered
  EXPECT_LE(rooms[0].polygon.size(), 8u);
  double expected = 400.0 * 150 + 200.0 * 200;  // centre lines; the walls take their half
  EXPECT_NEAR(rooms[0].area_px, expected, expected * 0.05);
  EXPECT_GT(cv::countNonZero(plan.text), 0);  // the label is text, not a wall
  // The outline takes in the walls. Its perimeter is 1500 pixels, so half a wall of 2 pixels adds
  // about 3000 to the 100000, within the 5000 allowed.
  auto outline_found = building_outline(plan);
  ASSERT_TRUE(outline_found);
  EXPECT_NEAR(outline_found->area_px, expected, expected * 0.05);
}

TEST(AxVision, TheRectangleIsFilledByTheBestRoomAndTheFrameIsNoWall) {
  auto page = blank();
  cv::rectangle(page, {5, 5}, {794, 594}, cv::Scalar(0), 2);  // sheet frame
  room(page, {100, 100, 200, 150});
  // The facing walls have their centre lines at x 302 and 306, so the two strokes touch; the
  // double wall must still part two rooms.
  room(page, {304 + kWall, 100, 200, 150});
  auto plan = read_plan(page);
  EXPECT_EQ(find_enclosures(plan, 0.002, 0.6).size(), 2u);
  // The rectangle misses the left room, which ends at x 302. With the right one, 306 to 510 by 98
  // to 252, it shares 29260 of a union of 37856 pixels, about 0.77 and well over the 0.3 asked
  // for.
  auto best = enclosure_filling(plan, {320, 90, 210, 170}, 0.3);
  ASSERT_TRUE(best);
  EXPECT_NEAR(best->box.x, 308, 3);
  EXPECT_FALSE(enclosure_filling(plan, {600, 400, 100, 100}, 0.3));
  // A frame without ruled cells on it is no title block.
  EXPECT_FALSE(plan.title_block);
}

TEST(AxVision, TheTitleBlockIsTheRuledCellsOnTheFrame) {
  auto page = blank();
  cv::rectangle(page, {5, 5}, {794, 594}, cv::Scalar(0), 2);
  // A strip down the right side, three rows, text in one cell; a sliver where two rules nearly
  // meet.
  cv::line(page, {640, 5}, {640, 594}, cv::Scalar(0), 2);
  // The two rules make three cells, and the block expected below is all three together, not the
  // largest one.
  for (int y : {200, 400}) cv::line(page, {640, y}, {794, y}, cv::Scalar(0), 1);
  // This closes off a strip only five pixels high along the bottom of the frame, which must not
  // stretch the block to the left.
  cv::line(page, {5, 589}, {300, 589}, cv::Scalar(0), 1);
  cv::line(page, {300, 589}, {300, 594}, cv::Scalar(0), 1);
  // A revision table in the top-left corner is another table.
  cv::rectangle(page, {5, 5}, {120, 60}, cv::Scalar(0), 1);
  cv::line(page, {5, 32}, {120, 32}, cv::Scalar(0), 1);
  cv::putText(page, "1:100", {660, 300}, cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0), 1);
  room(page, {100, 100, 200, 150});
  auto plan = read_plan(page);
  expect_box_near(plan.title_block, {642, 7, 151, 586});
  // A cell of the strip is about 154 × 200 pixels, 0.064 of the page and so within the room
  // limits: the count stays at one only if the table's cells are kept out of the rooms.
  EXPECT_EQ(find_enclosures(plan, 0.002, 0.6).size(), 1u);
}

TEST(AxVision, ATitleBlockSetInsideTheFrameWithLowRowsIsTheBlockWhole) {
  auto page = blank();
  cv::rectangle(page, {5, 5}, {794, 594}, cv::Scalar(0), 2);
  // Ten pixels inside the frame, rows ten pixels high, the labels in a cell of their own.
  cv::rectangle(page, {560, 540}, {784, 584}, cv::Scalar(0), 1);
  // With the block's own edges at 540 and 584 the rules stand 11 pixels apart, which leaves ten
  // clear pixels in a row.
  for (int y : {551, 562, 573}) cv::line(page, {560, y}, {784, y}, cv::Scalar(0), 1);
  cv::line(page, {620, 540}, {620, 584}, cv::Scalar(0), 1);
  room(page, {100, 100, 200, 150});
  auto plan = read_plan(page);
  expect_box_near(plan.title_block, {561, 541, 223, 43});
  // The wide cells, about 163 × 10 pixels, are 0.0034 of the page and thus above the lower limit,
  // so they too would show up here if they were taken for rooms.
  EXPECT_EQ(find_enclosures(plan, 0.002, 0.6).size(), 1u);
}

TEST(AxVision, DimensionLinesRunBetweenTicksOnExtensionLines) {
  auto page = blank();
  // Rows 150: ticks and extension lines; 300: ticks only; 450: extension lines only; 520: bare.
  auto dimension = [&](int y, bool ticks, bool extensions) {
    cv::line(page, {100, y}, {700, y}, cv::Scalar(0), 1);
    // Three marks on one line make two spans, 100 to 400 and 400 to 700.
    for (int x : {100, 400, 700}) {
      if (ticks) cv::line(page, {x - 6, y + 6}, {x + 6, y - 6}, cv::Scalar(0), 1);
      if (extensions) cv::line(page, {x, y - 8}, {x, y + 40}, cv::Scalar(0), 1);
    }
  };
  dimension(150, true, true);
  dimension(300, true, false);
  dimension(450, false, true);
  cv::line(page, {100, 520}, {700, 520}, cv::Scalar(0), 1);
  auto plan = read_plan(page);
  // Grouped by rounded row, so that spans whose position differs by a fraction count as one line.
  // Vertical spans are passed over.
  std::map<int, std::vector<std::pair<double, double>>> rows;
  for (const auto& s : dimension_spans(plan))
    if (s.horizontal) rows[static_cast<int>(std::lround(s.at))].push_back({s.from, s.to});
  // One row means that the lines at 300, 450 and 520 gave nothing; it also has to hold before
  // rows.begin() is dereferenced.
  ASSERT_EQ(rows.size(), 1u);
  const auto& [y, spans] = *rows.begin();
  EXPECT_NEAR(y, 150, 1);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR(spans[0].first, 100, 3);
  EXPECT_NEAR(spans[0].second, 400, 3);
  EXPECT_NEAR(spans[1].second, 700, 3);
}

TEST(AxVision, DimensionChainsBoundNoRoom) {
  // Thin walls, so nothing thin is opened away: the strip between a wall and the chain that
  // measures it, closed by the extension lines, must not become a room.
  auto page = blank();
  cv::rectangle(page, {200, 200}, {500, 400}, cv::Scalar(0), 1);
  // The strip between the chain and the wall is 300 × 40 pixels, 0.025 of the page, so the area
  // limits alone would let it pass as a second room.
  int y = 160;
  cv::line(page, {200, y}, {500, y}, cv::Scalar(0), 1);
  for (int x : {200, 500}) {
    cv::line(page, {x - 5, y + 5}, {x + 5, y - 5}, cv::Scalar(0), 1);
    cv::line(page, {x, y - 8}, {x, 200}, cv::Scalar(0), 1);
  }
  auto plan = read_plan(page);
  auto rooms = find_enclosures(plan, 0.002, 0.6);
  ASSERT_EQ(rooms.size(), 1u);
  // Leaves five pixels of play around the wall at 200 but rules out a box that starts at the
  // chain, at 160.
  EXPECT_GE(rooms[0].box.y, 195);
  auto outline = building_outline(plan);
  ASSERT_TRUE(outline);
  EXPECT_GE(outline->box.y, 195);
}

TEST(AxVision, DegeneratePagesGiveNothingAndDoNotFail) {
  // Pages with next to no area, or with ink everywhere and so no background to enclose.
  for (auto page : {cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)), cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)),
                    cv::Mat(2000, 3, CV_8UC1, cv::Scalar(0)), cv::Mat(40, 40, CV_8UC1, cv::Scalar(0))}) {
    auto plan = read_plan(page);
    EXPECT_TRUE(find_enclosures(plan, 0.002, 0.6).empty());
    // The rectangle is the whole page, the one that a page-sized enclosure would fill best, and
    // still nothing may come back.
    EXPECT_FALSE(enclosure_filling(plan, {0, 0, page.cols, page.rows}, 0.3));
    // The results of these two calls are left open; they only have to return without throwing.
    building_outline(plan);
    dimension_spans(plan);
  }
}

TEST(AxMasks, ComponentsCarryOpenCVsLabelsBoxesAndCentres) {
  // Size and type come first because cv::norm throws on arrays that do not match.
  auto same = [](const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
  };
  auto page = blank();
  room(page, {100, 100, 200, 150}, 20);
  cv::putText(page, "1:100", {400, 300}, cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0), 1);
  struct Case {
    std::string name;
    cv::Mat mask;
  };
  // A view into the page: its rows are not adjacent in memory, so code that walks the mask as one
  // block would read pixels outside it.
  std::vector<Case> cases = {{"part of a page", page(cv::Rect(90, 90, 400, 260))},
                             {"set everywhere (an empty background)", cv::Mat(20, 30, CV_8UC1, cv::Scalar(255))},
                             {"clear everywhere", cv::Mat(20, 30, CV_8UC1, cv::Scalar(0))}};
  // Speckle from sparse to nearly full, down to a single row or column: shapes that merge late.
  cv::RNG random(7);
  for (int round = 0; round < 40; ++round) {
    cv::Mat speckle(1 + random.uniform(0, 120), 1 + random.uniform(0, 120), CV_8UC1);
    random.fill(speckle, cv::RNG::UNIFORM, 0, 256);
    // Pixels above the threshold are set: about 88% of them at 30, about 6% at 239.
    cv::threshold(speckle, speckle, random.uniform(30, 240), 255, cv::THRESH_BINARY);
    cases.push_back({"speckle " + std::to_string(round), speckle});
  }
  for (const auto& c : cases)
    for (int connectivity : {4, 8}) {
      cv::Mat labels, stats, centroids, own_labels, own_stats, own_centroids;
      int count = cv::connectedComponentsWithStats(c.mask, labels, stats, centroids, connectivity, CV_32S);
      ASSERT_EQ(connected_components(c.mask, own_labels, own_stats, connectivity, &own_centroids), count) << c.name;
      // Here the label numbers themselves must agree, not just the grouping of the pixels.
      EXPECT_TRUE(same(own_labels, labels)) << c.name << " " << connectivity;
      EXPECT_TRUE(same(own_stats, stats)) << c.name << " " << connectivity;
      for (int i = 0; i < count; ++i)
        for (int axis : {0, 1}) {
          // An empty background has no centre and yields NaN, which is unequal even to itself,
          // hence the separate test for it.
          double opencv = centroids.at<double>(i, axis), own = own_centroids.at<double>(i, axis);
          EXPECT_TRUE(own == opencv || (std::isnan(own) && std::isnan(opencv))) << c.name << " label " << i;
        }
      // The runs' components are OpenCV's, whatever their numbers, with OpenCV's boxes.
      const auto found = components_of(c.mask, connectivity);
      // The runs cover set pixels only, while OpenCV counts the background as label 0.
      ASSERT_EQ(static_cast<int>(found.boxes.size()) + 1, count) << c.name;
      std::map<int, int> label_of;
      for (const auto& run : found.runs) {
        const int label = labels.at<int>(run.y, run.from);
        // emplace keeps the label of a component's first run and returns it for later ones, so
        // each further run is held against the first. Runs are half open: to is one past the last
        // pixel.
        EXPECT_EQ(label_of.emplace(run.component, label).first->second, label) << c.name;
        for (int x = run.from; x < run.to; ++x) EXPECT_EQ(labels.at<int>(run.y, x), label) << c.name;
      }
      std::set<int> distinct;
      for (const auto& [component, label] : label_of) {
        distinct.insert(label);
        const auto& box = found.boxes[static_cast<std::size_t>(component)];
        EXPECT_EQ(box, cv::Rect(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                                stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT)))
            << c.name;
      }
      // Two components on one label would pass the checks above but make this set smaller than the
      // list of boxes.
      EXPECT_EQ(distinct.size(), found.boxes.size()) << c.name;
    }
}

TEST(AxMasks, ClosingAlongRowsOrColumnsIsOpenCVs) {
  cv::RNG random(11);
  for (int round = 0; round < 60; ++round) {
    cv::Mat mask(1 + random.uniform(0, 90), 1 + random.uniform(0, 90), CV_8UC1);
    random.fill(mask, cv::RNG::UNIFORM, 0, 256);
    // From speckle to long runs with few gaps, against the edges too.
    cv::threshold(mask, mask, random.uniform(40, 250), 255, cv::THRESH_BINARY);
    // Even and odd lengths, because an even kernel has no middle pixel and its anchor lies off
    // centre; 1 changes nothing, and 120 is longer than any mask here, which has at most 90 pixels
    // a side.
    for (int gap : {1, 2, 6, 7, 30, 31, 120}) {
      cv::Mat rows, columns;
      // cv::Size is width first, so {gap, 1} closes along a row and {1, gap} along a column.
      cv::morphologyEx(mask, rows, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {gap, 1}));
      cv::morphologyEx(mask, columns, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {1, gap}));
      EXPECT_EQ(cv::norm(close_rows(mask, gap), rows, cv::NORM_INF), 0) << mask.size() << " gap " << gap;
      EXPECT_EQ(cv::norm(close_columns(mask, gap), columns, cv::NORM_INF), 0) << mask.size() << " gap " << gap;
    }
  }
}
