/*
 * Checks hashing, canonical JSON, ink classification, raster hashes and version diffs in two ways.
 * The golden tests loop over cases in a JSON file of expected results, while the others build
 * small or generated rasters and compare with values worked out in the test. nlohmann's parser
 * reads the vectors, and values pass as text into the engine's own parser, so the two JSON types
 * never mix directly. Most failure messages carry the case name, since one test covers many cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "canonical_json.hpp"
#include "exact_diff.hpp"
#include "raster_diff.hpp"
#include "raster_hash.hpp"
#include "sha256.hpp"

namespace norvane::engines {
namespace {

using nlohmann::json;

// Parsed on first use and then shared by reference for the rest of the run. NORVANE_GOLDEN_VECTORS
// must expand to the path of the file.
const json& vectors() {
  static const json data = json::parse(std::ifstream(NORVANE_GOLDEN_VECTORS));
  return data;
}

std::vector<std::uint8_t> bytes_of(const json& array) {
  return array.get<std::vector<std::uint8_t>>();
}

// A parse failure is recorded but does not stop the test: the caller goes on with a default value
// and usually fails its own comparison too.
JsonValue parsed(const std::string& text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(JsonValue{});
}

TEST(GoldenVectors, Sha256) {
  for (const auto& c : vectors()["sha256"]) {
    const auto text = c["text"].get<std::string>();
    EXPECT_EQ(sha256_hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), c["hex"])
        << text;
  }
}

// Pieces of 37 bytes do not line up with the 64-byte blocks of SHA-256, so input has to be carried
// over between updates. The 1000 bytes make 27 full pieces and a last one of a single byte.
TEST(GoldenVectors, Sha256SplitUpdatesMatchOneShot) {
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  Sha256 split;
  for (std::size_t at = 0; at < data.size(); at += 37)
    split.update(data.data() + at, std::min<std::size_t>(37, data.size() - at));
  EXPECT_EQ(to_hex(split.finish()), sha256_hex(data.data(), data.size()));
}

TEST(GoldenVectors, CanonicalJson) {
  for (const auto& c : vectors()["canonical_json"]) {
    // The input is itself JSON text kept in a string, so it goes through parse_json and not
    // through nlohmann, which could alter details such as duplicate keys.
    EXPECT_EQ(canonical_json(parsed(c["input"])), c["output"].get<std::string>()) << c["name"];
  }
}

TEST(GoldenVectors, InkAndLuminance) {
  for (const auto& c : vectors()["ink"]) {
    const auto rgba = bytes_of(c["rgba"]);
    const double threshold = c["threshold"];
    EXPECT_EQ(is_ink(rgba.data(), rgba.size(), 0, threshold), c["ink"].get<bool>()) << c["name"];
    // Some rasters may be shorter than a pixel. is_ink is given the size and can take them, but
    // luminance needs three real bytes.
    if (rgba.size() >= 3) {
      // Compared exactly, without a tolerance, because a tiny difference could move a colour
      // across the ink threshold.
      EXPECT_EQ(luminance(rgba[0], rgba[1], rgba[2]), c["luminance"].get<double>()) << c["name"];
    }
  }
}

TEST(GoldenVectors, RasterHash) {
  for (const auto& c : vectors()["raster_hash"]) {
    // The profile is dumped to text and parsed again to turn it into the engine's JsonValue.
    RasterHasher hasher(parsed(c["profile"].dump()));
    for (const auto& page : c["pages"]) {
      const auto rgba = bytes_of(page["rgba"]);
      ASSERT_TRUE(hasher.add_page(rgba.data(), rgba.size(), page["width"], page["height"]));
    }
    EXPECT_EQ(hasher.finish(), c["hex"]) << c["name"];
  }
}

// Eight bytes are two pixels, so 1 x 1 is refused and 2 x 1 accepted. A width of zero is refused
// even though zero bytes would match it.
TEST(RasterHash, RejectsPagesThatAreNotWholeRgba) {
  RasterHasher hasher(JsonValue::of_object());
  const std::vector<std::uint8_t> rgba(8, 255);
  EXPECT_FALSE(hasher.add_page(rgba.data(), rgba.size(), 1, 1));
  EXPECT_FALSE(hasher.add_page(rgba.data(), 0, 0, 1));
  EXPECT_TRUE(hasher.add_page(rgba.data(), rgba.size(), 2, 1));
}

// Supplying a page's digest and byte count must lead to the same final hash as supplying its
// pixels.
TEST(RasterHash, DigestsHashedElsewhereGiveTheSameHash) {
  for (const auto& c : vectors()["raster_hash"]) {
    RasterHasher hasher(parsed(c["profile"].dump()));
    for (const auto& page : c["pages"]) {
      const auto rgba = bytes_of(page["rgba"]);
      ASSERT_TRUE(hasher.add_page_digest(sha256_hex(rgba.data(), rgba.size()), rgba.size(),
                                         page["width"], page["height"]));
    }
    EXPECT_EQ(hasher.finish(), c["hex"]) << c["name"];
  }
  RasterHasher hasher(JsonValue::of_object());
  // Serves only as a well-formed digest of 64 lower-case hex digits; which data it belongs to does
  // not matter here.
  const std::string digest = sha256_hex(nullptr, 0);
  // A 1 x 2 page needs 8 bytes, so 7 is refused. The next two calls have the right size but a
  // digest of 63 characters and one with a capital letter.
  EXPECT_FALSE(hasher.add_page_digest(digest, 7, 1, 2));
  EXPECT_FALSE(hasher.add_page_digest(digest.substr(1), 8, 1, 2));
  std::string upper = digest;
  // The digest of empty input starts with e, so this changes the case and not the value.
  upper[0] = 'E';
  EXPECT_FALSE(hasher.add_page_digest(upper, 8, 1, 2));
  EXPECT_TRUE(hasher.add_page_digest(digest, 8, 1, 2));
}

TEST(GoldenVectors, ExactDiffSummaryAndScope) {
  for (const auto& c : vectors()["exact_diff"]) {
    ExactDiffBuilder builder(c["threshold"]);
    // Pages are paired by index, and the size of the before page is used for both.
    for (std::size_t i = 0; i < c["before"].size(); ++i) {
      const auto before = bytes_of(c["before"][i]["rgba"]);
      const auto after = bytes_of(c["after"][i]["rgba"]);
      builder.add_page({before.data(), before.size()}, {after.data(), after.size()},
                       c["before"][i]["width"], c["before"][i]["height"]);
    }
    const json result = json::parse(canonical_json(builder.finish()));
    EXPECT_EQ(result["algorithm"], "exact-v1");
    // Written again in canonical form, because the comparison is between strings and must not
    // depend on how nlohmann prints.
    const std::string summary = canonical_json(parsed(result["summary"].dump()));
    EXPECT_EQ(summary, c["summary"].get<std::string>()) << c["name"];
    EXPECT_EQ(summary_hash_exact_v1(parsed(summary)), c["summary_hex"]) << c["name"];
    for (std::size_t i = 0; i < c["changed_bounds"].size(); ++i) {
      // Both sides are nlohmann values, so a page without changes compares null with null.
      EXPECT_EQ(result["spatialScope"]["pages"][i]["changed_bounds"], c["changed_bounds"][i])
          << c["name"];
    }
  }
}

// Two opaque white rasters of equal size on which a test draws black rectangles.
struct Canvas {
  int width, height;
  std::vector<std::uint8_t> before, after;
  // after copies before, which works because members are initialised in the order they are
  // declared.
  Canvas(int w, int h) : width(w), height(h), before(std::size_t(w) * h * 4, 255), after(before) {}
  // A rectangle is x, y, width, height, and must lie inside the canvas since nothing is clipped.
  void ink(std::vector<std::uint8_t>& raster, const json& rect) {
    for (int y = rect[1]; y < rect[1].get<int>() + rect[3].get<int>(); ++y) {
      for (int x = rect[0]; x < rect[0].get<int>() + rect[2].get<int>(); ++x) {
        // Clears only the three colour bytes. Alpha stays 255, so the pixel is opaque black and
        // counts as ink.
        std::fill_n(raster.begin() + (std::size_t(y) * width + x) * 4, 3, 0);
      }
    }
  }
};

TEST(GoldenVectors, Regions) {
  // Indexed by the numeric value of the region kind, so the order must follow that enum.
  static const char* kKinds[] = {"added", "removed", "mixed"};
  for (const auto& c : vectors()["regions"]) {
    Canvas canvas(c["width"], c["height"]);
    for (const auto& rect : c["removed"]) canvas.ink(canvas.before, rect);
    for (const auto& rect : c["added"]) canvas.ink(canvas.after, rect);
    RegionOptions options;
    // A case without options gives an empty object, and each missing field then keeps its default.
    const json given = c.value("options", json::object());
    options.cell_size = given.value("cellSize", options.cell_size);
    options.min_pixels = given.value("minPixels", options.min_pixels);
    options.max_regions = given.value("maxRegions", options.max_regions);
    const DiffResult diff = compute_version_diff(
        {canvas.before.data(), canvas.before.size()}, {canvas.after.data(), canvas.after.size()},
        canvas.width, canvas.height, kInkThreshold, DiffColors{}, nullptr, &options);
    json got = json::array();
    for (const Region& r : diff.regions) {
      got.push_back({{"x", r.bbox.x},
                     {"y", r.bbox.y},
                     {"w", r.bbox.width},
                     {"h", r.bbox.height},
                     {"kind", kKinds[static_cast<int>(r.kind)]},
                     {"added", r.added_pixels},
                     {"removed", r.removed_pixels}});
    }
    // Arrays compare in order, so the order of the regions is checked as well as their content.
    EXPECT_EQ(got, c["regions"]) << c["name"];
  }
}

TEST(VersionDiff, PaintsOverlayAndCountsEveryClass) {
  // before: ink, ink, white, white; after: ink, white, ink, white
  const std::vector<std::uint8_t> before = {0,   0,   0,   255, 0,   0,   0,   255,
                                            255, 255, 255, 255, 255, 255, 255, 255};
  const std::vector<std::uint8_t> after = {0, 0, 0, 255, 255, 255, 255, 255,
                                           0, 0, 0, 255, 255, 255, 255, 255};
  std::vector<std::uint8_t> overlay(16);
  const DiffResult diff =
      compute_version_diff({before.data(), before.size()}, {after.data(), after.size()}, 4, 1,
                           kInkThreshold, DiffColors{}, overlay.data(), nullptr);
  // One pixel of each class: unchanged in half-transparent grey, removed in red, added in blue,
  // and background fully transparent.
  EXPECT_EQ(overlay, (std::vector<std::uint8_t>{110, 110, 110, 90, 220, 38, 38, 255, 37, 99, 235,
                                                255, 0, 0, 0, 0}));
  EXPECT_EQ(diff.counts.unchanged, 1);
  EXPECT_EQ(diff.counts.removed, 1);
  EXPECT_EQ(diff.counts.added, 1);
  EXPECT_EQ(diff.counts.background, 1);
  // Two changed pixels out of the three that have ink in either raster; the background pixel is
  // left out.
  EXPECT_DOUBLE_EQ(diff.change_ratio, 2.0 / 3.0);
  ASSERT_TRUE(diff.changed_bounds.has_value());
  // The changes are at x = 1 and x = 2, hence a box two pixels wide.
  EXPECT_EQ(diff.changed_bounds->x, 1);
  EXPECT_EQ(diff.changed_bounds->width, 2);
}

TEST(VersionDiff, ShortRasterCountsMissingBytesAsZero) {
  const std::vector<std::uint8_t> before = {0, 0, 0, 255, 0, 0};  // second pixel has no alpha
  const std::vector<std::uint8_t> after(8, 0);
  // The after raster is passed with size 0, so both its pixels read as transparent. The first
  // before pixel is black and counts as removed; the second lacks its alpha, reads as transparent
  // and is background.
  const DiffResult diff = compute_version_diff({before.data(), before.size()}, {after.data(), 0}, 2,
                                               1, kInkThreshold, DiffColors{}, nullptr, nullptr);
  EXPECT_EQ(diff.counts.removed, 1);
  EXPECT_EQ(diff.counts.background, 1);
}

// 256 rounds of 65536 colours cover all 16777216 opaque colours. White has no ink, so each ink
// colour must appear as a removed pixel.
TEST(VersionDiff, FastInkTestAgreesWithTheLuminanceForEveryOpaqueColour) {
  // One row of 256 x 256 colours (green, blue) per red value, against white.
  std::vector<std::uint8_t> colours(256 * 256 * 4, 255);
  const std::vector<std::uint8_t> white(colours.size(), 255);
  for (int red = 0; red < 256; ++red) {
    std::int64_t expected = 0;
    for (int i = 0; i < 256 * 256; ++i) {
      // Only the colour bytes are rewritten each round; alpha keeps the 255 from the initial fill.
      std::uint8_t* p = &colours[std::size_t(i) * 4];
      p[0] = static_cast<std::uint8_t>(red);
      p[1] = static_cast<std::uint8_t>(i >> 8);
      p[2] = static_cast<std::uint8_t>(i & 0xff);
      expected += is_ink(p, 4, 0, kInkThreshold) ? 1 : 0;
    }
    const DiffResult diff =
        compute_version_diff({colours.data(), colours.size()}, {white.data(), white.size()}, 256,
                             256, kInkThreshold, DiffColors{}, nullptr, nullptr);
    // Stops at the first red value that differs, as the later ones would mostly repeat the same
    // failure.
    ASSERT_EQ(diff.counts.removed, expected) << "red " << red;
  }
}

TEST(VersionDiff, RunsAndSinglePixelsClassifyLikeThePixelByPixelDefinition) {
  // Runs of a few colours (ink, paper, transparent, the boundary colour) with scattered
  // edits: exercises the four-pixel path, the memo and the single-pixel path together.
  const int width = 103, height = 37;
  const std::uint8_t colours[][4] = {
      {255, 255, 255, 255}, {0, 0, 0, 255}, {62, 234, 36, 255}, {0, 0, 0, 7}, {160, 160, 160, 8}};
  std::vector<std::uint8_t> before(std::size_t(width) * height * 4), after;
  std::uint32_t seed = 7;
  // A generator with a fixed seed, so each run tests the same rasters and a failing pixel can be
  // found again.
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::uint32_t colour = 0;
  for (std::size_t i = 0; i < before.size(); i += 4) {
    // A new colour is drawn for about one pixel in nine, which leaves runs of equal pixels between
    // changes.
    if (next() % 9 == 0) colour = next() % 5;
    std::memcpy(&before[i], colours[colour], 4);
  }
  after = before;
  // Edits may hit one pixel twice or leave its colour as it was. That does no harm, because the
  // expected classes are computed from the finished rasters.
  for (int edit = 0; edit < 300; ++edit)
    std::memcpy(&after[(next() % (width * height)) * 4], colours[next() % 5], 4);

  std::vector<std::uint8_t> overlay(before.size());
  const DiffResult diff =
      compute_version_diff({before.data(), before.size()}, {after.data(), after.size()}, width,
                           height, kInkThreshold, DiffColors{}, overlay.data(), nullptr);
  std::int64_t tally[4] = {0, 0, 0, 0};
  const DiffColors palette;
  for (std::size_t i = 0; i < before.size(); i += 4) {
    // The reference result: each pixel is classified alone through the public functions, without
    // any shortcut for runs.
    const auto cls = classify_pixel(is_ink(before.data(), before.size(), i, kInkThreshold),
                                    is_ink(after.data(), after.size(), i, kInkThreshold));
    // The class value is the index: 0 unchanged, 1 removed, 2 added, 3 background, as the checks
    // at the end read it.
    ++tally[static_cast<int>(cls)];
    ASSERT_EQ(std::memcmp(&overlay[i], &palette.by_class[static_cast<int>(cls)], 4), 0)
        << "pixel " << i / 4;
  }
  EXPECT_EQ(diff.counts.unchanged, tally[0]);
  EXPECT_EQ(diff.counts.removed, tally[1]);
  EXPECT_EQ(diff.counts.added, tally[2]);
  EXPECT_EQ(diff.counts.background, tally[3]);
}

// All 1440000 pixels change and touch each other, so a region search that recursed from pixel to
// pixel could exhaust the stack.
TEST(VersionDiff, OneLargeChangeBecomesOneRegionWithoutDeepRecursion) {
  const int side = 1200;
  const std::vector<std::uint8_t> before(std::size_t(side) * side * 4, 255);
  std::vector<std::uint8_t> after(before.size(), 0);
  // The fill with zeros left the raster transparent, which is not ink; full alpha makes it black.
  for (std::size_t i = 3; i < after.size(); i += 4) after[i] = 255;
  const RegionOptions options;
  const DiffResult diff =
      compute_version_diff({before.data(), before.size()}, {after.data(), after.size()}, side, side,
                           kInkThreshold, DiffColors{}, nullptr, &options);
  // An assertion that stops the test, because the next lines index the first region.
  ASSERT_EQ(diff.regions.size(), 1u);
  EXPECT_EQ(diff.regions[0].added_pixels, std::int64_t{side} * side);
  EXPECT_EQ(diff.regions[0].bbox.width, side);
}

}  // namespace
}  // namespace norvane::engines
