/*
 * Checks the region engine from pixel values through fill and trace to simplification. Most
 * expectations come from a JSON file whose path is set at build time, with small pages drawn as
 * rows of text; the remaining tests spell out edge cases in code. Polygons are compared point by
 * point, so the starting point and direction count as well as the shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "contour.hpp"
#include "exact/raster_diff.hpp"
#include "page_image.hpp"

namespace norvane::engines {
namespace {

using nlohmann::json;

// Parsed once, on first use. A missing or malformed file makes json::parse throw; the static is
// then not initialised, and the next call tries again.
const json& cases() {
  static const json loaded = [] {
    std::ifstream in(NORVANE_REGION_CASES);
    return json::parse(in);
  }();
  return loaded;
}

// Each character becomes the RGBA channels its legend entry lists, so the legend must cover every
// character used. The width comes from the first row, and the other rows must match it or the
// pixels shift.
PageImage image_of(const json& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].get<std::string>().size());
  std::vector<std::uint8_t> rgba;
  for (const auto& row : rows) {
    for (const char c : row.get<std::string>()) {
      for (const auto& channel : cases()["legend"][std::string(1, c)])
        rgba.push_back(channel.get<std::uint8_t>());
    }
  }
  std::optional<PageImage> image = PageImage::create(width, height);
  EXPECT_TRUE(image && image->write_band(rgba.data(), rgba.size(), 0, height));
  return std::move(*image);
}

// Sums the cross products round the ring, wrapping from the last point to the first; the absolute
// value makes the direction irrelevant. The square from (0, 0) to (10, 10) sums to 200 and gives
// 100.
double shoelace(const std::vector<PixelPoint>& points) {
  double twice = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PixelPoint& p = points[i];
    const PixelPoint& q = points[(i + 1) % points.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return std::abs(twice) / 2;
}

std::vector<PixelPoint> points_of(const json& list) {
  std::vector<PixelPoint> points;
  for (const auto& p : list) points.push_back({p[0].get<double>(), p[1].get<double>()});
  return points;
}

TEST(RegionPageImage, ValuesFollowTheSharedLuminance) {
  for (const auto& c : cases()["values"]) {
    const auto& v = c["rgba"];
    EXPECT_EQ(page_image_value(v[0], v[1], v[2], v[3]), c["value"].get<int>()) << c["name"];
  }
}

TEST(RegionPageImage, AgreesWithTheSharedLuminanceAcrossColours) {
  // The strides keep the run short while crossing the table lookup and the direct formula. A
  // sampled grey must be a multiple of 3, 5 and 7, so the grey table is met only at 0, 105 and
  // 210.
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 7) {
        const double up = std::ceil(luminance(r, g, b));
        const int expected = up < 1 ? 1 : static_cast<int>(up);
        ASSERT_EQ(page_image_value(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b), 255),
                  expected)
            << r << "," << g << "," << b;
      }
    }
  }
}

TEST(RegionPageImage, RefusesBandsOutsideTheImage) {
  std::optional<PageImage> image = PageImage::create(2, 2);
  ASSERT_TRUE(image);
  const std::uint8_t rgba[16] = {};
  // Two rows from row 1 would end past the image's two rows.
  EXPECT_FALSE(image->write_band(rgba, sizeof rgba, 1, 2));
  // Four pixels need 16 bytes, so 8 are too few even though the rows fit.
  EXPECT_FALSE(image->write_band(rgba, 8, 0, 2));
  EXPECT_TRUE(image->write_band(rgba, sizeof rgba, 0, 2));
}

TEST(RegionFill, TextRowCases) {
  for (const auto& c : cases()["fill"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const PageImage image = image_of(c["rows"]);
    FillOptions options;
    const json opts = c.value("options", json::object());
    // Options a case leaves out take the engine's defaults; escape_on_border stays true
    // throughout.
    options.threshold = opts.value("threshold", 128);
    options.max_pixels = opts.value("maxPixels", std::int64_t{4'000'000});
    FillMask mask;
    const RegionResult region =
        detect_region_polygon(image, c["seed"][0], c["seed"][1], options, 2, mask);
    const json& expect = c["expect"];
    EXPECT_EQ(region.fill.escaped, expect["escaped"].get<bool>());
    EXPECT_EQ(region.fill.seed_on_wall, expect["seedOnWall"].get<bool>());
    if (expect.contains("filled")) {
      EXPECT_EQ(region.fill.filled_pixels, expect["filled"].get<std::int64_t>());
    }
    if (expect.contains("bbox")) {
      const auto& b = expect["bbox"];
      EXPECT_EQ(region.fill.bbox.min_x, b[0].get<int>());
      EXPECT_EQ(region.fill.bbox.min_y, b[1].get<int>());
      EXPECT_EQ(region.fill.bbox.max_x, b[2].get<int>());
      EXPECT_EQ(region.fill.bbox.max_y, b[3].get<int>());
    }
    if (expect.contains("polygon")) {
      EXPECT_EQ(region.polygon, points_of(expect["polygon"]));
    }
    if (expect.contains("area")) {
      // Exact equality works because the corners are whole pixel positions, whose products and
      // halves a double holds exactly.
      EXPECT_EQ(shoelace(region.polygon), expect["area"].get<double>());
    }
  }
}

// The seed is turned away before any pixel is read, which is why seed_on_wall stays false.
TEST(RegionFill, SeedOutsideTheImageEscapesWithoutFilling) {
  const PageImage image = image_of(json::array({"...", "..."}));
  FillMask mask;
  const FillResult result = flood_fill_region(image, -3, 1, FillOptions{}, mask);
  EXPECT_TRUE(result.escaped);
  EXPECT_FALSE(result.seed_on_wall);
  EXPECT_EQ(result.filled_pixels, 0);
}

TEST(RegionTrace, TextRowMasks) {
  for (const auto& c : cases()["trace"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    std::vector<std::string> rows;
    for (const auto& row : c["mask"]) rows.push_back(row.get<std::string>());
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    // Indexes the rows unchecked and leans on the tracer to ask only about pixels inside the mask.
    const auto filled = [&rows](int x, int y) { return rows[y][x] == 'x'; };
    EXPECT_EQ(trace_moore_contour(filled, width, height, {0, 0, width - 1, height - 1}),
              points_of(c["expect"]));
  }
}

TEST(RegionSimplify, DouglasPeuckerKeepsOnlyPointsBeyondEpsilon) {
  // (3, 3) lies 3 from the base line and is kept first. Then (2, 0) lies about 1.41 from the line
  // (0, 0) to (3, 3) and is kept too, while (1, 0.5) is only 0.5 from its segment and goes.
  const std::vector<PixelPoint> line{{0, 0}, {1, 0.5}, {2, 0}, {3, 3}, {4, 0}};
  EXPECT_EQ(simplify_douglas_peucker(line, 1),
            (std::vector<PixelPoint>{{0, 0}, {2, 0}, {3, 3}, {4, 0}}));
  EXPECT_EQ(simplify_douglas_peucker({{0, 0}, {5, 5}}, 0),
            (std::vector<PixelPoint>{{0, 0}, {5, 5}}));
}

TEST(RegionSimplify, ClosedRingKeepsTheRingWhenTooFewPointsRemain) {
  // Both halves shrink to their ends, leaving two points, too few for a polygon, so the input
  // comes back whole.
  const std::vector<PixelPoint> flat{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  EXPECT_EQ(simplify_closed_ring(flat, 1), flat);
  // The cuts fall on (0, 0) and (10, 10); each half then keeps its one corner and loses the edge
  // midpoints.
  const std::vector<PixelPoint> square{{0, 0},   {5, 0},  {10, 0}, {10, 5},
                                       {10, 10}, {5, 10}, {0, 10}, {0, 5}};
  EXPECT_EQ(simplify_closed_ring(square, 1),
            (std::vector<PixelPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
}

}  // namespace
}  // namespace norvane::engines
