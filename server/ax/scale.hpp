#pragma once
// Drawing scales: "1:N" texts as title blocks write them, the presets of the measuring tools,
// and the agreement between a written scale and the dimension lines.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::server::ax {

inline constexpr std::array<int, 8> kScalePresets = {1, 10, 20, 50, 100, 200, 500, 1000};
// The measuring tools' rounded millimetres per PDF point.
inline constexpr double kMmPerPoint = 0.3528;

// Dimensions alone propose a scale only when this many agree within kDimensionAgreement of
// their middle one, and the scale they give is within kStandardSnap of a standard ratio.
inline constexpr int kMinAgreeingDimensions = 3;
inline constexpr double kDimensionAgreement = 0.03;
inline constexpr double kStandardSnap = 0.05;
inline constexpr std::array<int, 22> kStandardRatios = {1,   2,   5,   10,  20,  25,  30,   40,   50,   60,   100,
                                                       150, 200, 250, 300, 400, 500, 600, 1000, 1200, 1500, 2000};

struct WrittenScale {
  double ratio;  // N of 1:N
  bool named;    // after "SCALE", "축척" or "S="
  // Read as "1100" right after its label: the reader lost the ":" of "1:100". Taken only for
  // a preset, and only where the label shares the figure's cell.
  bool separator_lost = false;
};

// "S=1/95", "SCALE 1:1,000", "축척 1/50"; a named scale wins over a bare ratio. A label right
// before "1" and a preset's N run together ("축척 1100") is that preset's scale; any other
// figure there ("축척 1250", "SCALE 100") is none.
std::optional<WrittenScale> parse_scale_text(std::string_view text);

// The preset nearest N (the first in list order on a tie).
int nearest_preset(double ratio);

inline double points_per_mm_at(double ratio) { return 1 / (kMmPerPoint * ratio); }

// N implied by a dimension text of value_mm over a line of length_pt on the page.
inline double ratio_from_dimension(double value_mm, double length_pt) {
  return value_mm / (length_pt * kMmPerPoint);
}

struct ScaleEstimate {
  double ratio;
  double confidence;
  std::string text;  // "1:100"
};

// The written scale, cross-checked by the ratios of paired dimension texts: agreement raises
// the confidence, disagreement lowers it. Without a written scale, several agreeing dimensions
// give a standard ratio at a confidence that grows with their share and stays below a
// written scale's; one pair gives none.
std::optional<ScaleEstimate> estimate_scale(const std::optional<WrittenScale>& written,
                                            const std::vector<double>& dimension_ratios);

std::string ratio_text(double ratio);

}  // namespace norvane::server::ax
