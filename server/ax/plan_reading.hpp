#pragma once
// One page read for an endpoint: geometry, text, dimension texts paired with their lines,
// the scale, and areas by the order of trust (dimensions, calibration, read scale).
#include <optional>
#include <string>
#include <vector>

#include "ax/page_text.hpp"
#include "ax/scale.hpp"
#include "ax/vision.hpp"

namespace norvane::server::ax {

struct DimensionPair {
  const Word* word;
  double value_mm;
  DimensionSpan span;
};

struct PlanReading {
  cv::Mat gray;
  double points_per_px;  // page width in points over image width
  PlanGeometry plan;
  PageText text;
  std::vector<DimensionSpan> spans;
  std::vector<Word> dimension_words;  // read whole; the pairs point into them
  std::vector<DimensionPair> dimensions;
  std::optional<WrittenScale> written_scale;
  std::optional<ScaleEstimate> scale;
};

PlanReading read_plan_page(OcrEngine& engine, cv::Mat gray, double page_width_pt, TextDepth depth,
                           const Deadline& deadline, const TitleBlockCrop* crop = nullptr);

// "3,600", "3.600" and "3600" as millimetres (100 mm to 200 m); nullopt for any other word.
std::optional<double> dimension_value(const std::string& word);

// Dimension words paired with the span they stand beside (above, below or to the side).
std::vector<DimensionPair> pair_dimensions(const std::vector<Word>& words, const std::vector<DimensionSpan>& spans);

struct AreaReading {
  double sqm = 0;
  double confidence = 0;
  std::vector<std::string> dimensions_used;
  std::string basis;  // "치수", "보정", "축척 1:100" or empty when unknown
};

AreaReading area_of(const PlanReading& page, const Enclosure& region, std::optional<double> calibrated_points_per_mm);

// The smallest room looked for where the scale is known, about a WC (0.9 × 1.2 m). Without a
// scale, a share of the page, or less where the plan's largest room shows that a WC is drawn
// smaller: a share of that room, above the size of grid bubbles.
inline constexpr double kSmallestRoomSqm = 1.0;
inline constexpr double kSmallestRoomPageShare = 0.002;
inline constexpr double kSmallestRoomShareOfLargest = 0.04;
inline constexpr double kLeastRoomPageShare = 0.0002;

// The enclosures that can be rooms, largest first.
std::vector<Enclosure> rooms_on(const PlanReading& page, std::optional<double> calibrated_points_per_mm);

// A room name written inside the region, else nullopt.
std::optional<std::string> label_inside(const PlanReading& page, const Enclosure& region);

// Slab thickness in metres from "THK 200", "T=150" or "두께 0.24"; nullopt when none is written.
std::optional<double> written_thickness(const PageText& text);

std::vector<cv::Point2d> normalised(const std::vector<cv::Point>& polygon, cv::Size size);

}  // namespace norvane::server::ax
