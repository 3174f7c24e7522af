#pragma once
// What a plan shows without reading it: ink, text-sized marks, walls with their door gaps
// closed, the rooms they enclose, the building outline and the dimension lines.
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace norvane::server::ax {

// A straight run of a dimension line between two ticks or extension lines.
struct DimensionSpan {
  bool horizontal;
  double at;          // the line's row (horizontal) or column
  double from, to;    // along the line, in pixels
  double length() const { return to - from; }
};

struct PlanGeometry {
  cv::Size size;
  cv::Mat ink;    // 255 where the page is dark (Otsu)
  cv::Mat text;   // the text-sized marks taken out of the ink
  cv::Mat lines;  // ink without text and without the sheet frame
  cv::Mat walls;  // lines with door gaps closed
  int wall_px = 1;
  int wall_body_px = 1;  // across a wall as closed, its faces and what lies between
  int text_px = 8;  // the largest side a mark may have to count as text
  cv::Mat rooms;    // CV_32S labels of the enclosed background
  cv::Mat room_stats;
  std::vector<bool> enclosed;  // per label: not the outside
  std::vector<DimensionSpan> dimension_lines;
  std::optional<cv::Rect> title_block;  // the ruled cells on the sheet frame, where there are any
};

struct Enclosure {
  int label;
  cv::Rect box;
  double area_px;
  std::vector<cv::Point> polygon;
};

// Pages beyond this many pixels a side are read at this size: the geometry needs no more, and
// the cost of closing and labelling grows with every pixel.
inline constexpr int kMaxWorkingSide = 2400;
cv::Mat working_image(const cv::Mat& gray);

// A part of a page is read with the whole page's sizes (text, door openings) and without
// looking for a sheet frame.
struct PlanPart {
  cv::Size page;
};

PlanGeometry read_plan(const cv::Mat& gray, std::optional<PlanPart> part = std::nullopt);

// Rooms whose area is within [min_fraction, max_fraction] of the page, largest first. A room's
// polygon, box and area follow the centre of its walls, which is what plans are measured on.
std::vector<Enclosure> find_enclosures(const PlanGeometry& plan, double min_fraction, double max_fraction);

// The enclosure that best fills the rectangle, when it covers at least min_overlap of their
// union; on the centre of its walls as above.
std::optional<Enclosure> enclosure_filling(const PlanGeometry& plan, const cv::Rect& rect, double min_overlap);

// Everything inside the building's outer walls, walls included.
std::optional<Enclosure> building_outline(const PlanGeometry& plan);

// Runs of horizontal and vertical lines between the places where an extension line crosses them
// with a tick, dot or arrow; a line without those marks (a beam, a leader, hatching) is no
// dimension line.
std::vector<DimensionSpan> dimension_spans(const PlanGeometry& plan);

double polygon_area(const std::vector<cv::Point2d>& points);

}  // namespace norvane::server::ax
