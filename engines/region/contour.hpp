#pragma once
// Outline of a filled region, traced pixel by pixel, and its simplification.
#include <cstdint>
#include <functional>
#include <vector>

#include "flood_fill.hpp"

namespace norvane::engines {

struct PixelPoint {
  double x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

using MaskTest = std::function<bool(int x, int y)>;

// Moore-neighbour trace from the first filled pixel of the box, clockwise on screen. It
// stops when it is about to repeat its first move from the start (Jacob's rule), so a
// branch hanging off a one-pixel neck at the start is traced too.
std::vector<PixelPoint> trace_moore_contour(const MaskTest& filled, int width, int height,
                                            const PixelBox& box);

std::vector<PixelPoint> simplify_douglas_peucker(const std::vector<PixelPoint>& points,
                                                 double epsilon);
std::vector<PixelPoint> simplify_closed_ring(const std::vector<PixelPoint>& ring, double epsilon);

struct RegionResult {
  FillResult fill;
  std::vector<PixelPoint> polygon;  // empty when no closed region was found
};

RegionResult detect_region_polygon(const PageImage& image, double seed_x, double seed_y,
                                   const FillOptions& options, double simplify_epsilon,
                                   FillMask& mask);

}  // namespace norvane::engines
