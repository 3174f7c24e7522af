/*
 * Turns a seed point on a page into a simplified polygon around the closed area it lies in. The
 * flood fill writes the area into the caller's mask, the tracer walks the outer border in that
 * mask, starting from the fill's bounding box, and the ring simplifier cuts the loop in two and
 * thins each half. The fill has to come first, since the trace reads the mask it leaves. Holes
 * inside the area are not outlined.
 */
#include "contour.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

namespace norvane::engines {

namespace {

// Direction 0 is right and each next index turns 45 degrees clockwise on screen, with y growing
// downwards, so (d + 4) % 8 is the opposite of d. The tracer relies on this order.
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

double segment_distance(const PixelPoint& p, const PixelPoint& a, const PixelPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // A zero-length segment takes t = 0, which gives the plain distance to a. A traced loop can
  // visit one pixel twice and so produce such a segment.
  double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::size_t farthest_from(const std::vector<PixelPoint>& points, const PixelPoint& from) {
  std::size_t best = 0;
  double best_distance = -1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double d = std::hypot(points[i].x - from.x, points[i].y - from.y);
    if (d > best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

std::vector<PixelPoint> trace_moore_contour(const MaskTest& filled, int width, int height,
                                            const PixelBox& box) {
  std::vector<PixelPoint> contour;
  int sx = -1;
  int sy = -1;
  for (int y = std::max(0, box.min_y); y <= std::min(height - 1, box.max_y) && sx < 0; ++y) {
    for (int x = std::max(0, box.min_x); x <= std::min(width - 1, box.max_x); ++x) {
      if (filled(x, y)) {
        sx = x;
        sy = y;
        break;
      }
    }
  }
  if (sx < 0) return contour;
  // The bounds are tested first because filled may index its data unchecked.
  const auto inside = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && filled(x, y);
  };
  const std::int64_t box_w = box.max_x - box.min_x + 1;
  const std::int64_t box_h = box.max_y - box.min_y + 1;
  // Caps the walk should the stop rule never be met; a 3 by 2 box allows 40 steps.
  const std::int64_t limit = box_w * box_h * 4 + 16;
  int x = sx;
  int y = sy;
  int backtrack = 4;
  int first_move = -1;
  for (std::int64_t step = 0; step < limit; ++step) {
    int next = -1;
    for (int k = 1; k <= 8; ++k) {
      // The search starts one step clockwise of the pixel just left and reaches that pixel itself
      // at k = 8, which lets the walk turn round at the tip of a one-pixel line.
      const int d = (backtrack + k) % 8;
      if (inside(x + kStepX[d], y + kStepY[d])) {
        next = d;
        break;
      }
    }
    // Testing before the point is stored keeps the closing start out of the list: a 2 by 2 block
    // gives four points.
    if (step > 0 && x == sx && y == sy && next == first_move) break;
    contour.push_back({static_cast<double>(x), static_cast<double>(y)});
    // A lone pixel has no neighbour to move to and yields a single point.
    if (next < 0) break;
    if (step == 0) first_move = next;
    x += kStepX[next];
    y += kStepY[next];
    backtrack = (next + 4) % 8;
  }
  return contour;
}

// Works from an explicit stack of index pairs, so a long contour does not deepen the call stack.
// Both end points are kept, and a point exactly epsilon away is dropped.
std::vector<PixelPoint> simplify_douglas_peucker(const std::vector<PixelPoint>& points,
                                                 double epsilon) {
  if (points.size() <= 2) return points;
  std::vector<char> keep(points.size(), 0);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<std::size_t, std::size_t>> pairs{{0, points.size() - 1}};
  while (!pairs.empty()) {
    const auto [first, last] = pairs.back();
    pairs.pop_back();
    double best = -1;
    std::size_t at = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = segment_distance(points[i], points[first], points[last]);
      if (d > best) {
        best = d;
        at = i;
      }
    }
    if (at != first && best > epsilon) {
      keep[at] = 1;
      pairs.emplace_back(at, last);
      pairs.emplace_back(first, at);
    }
  }
  std::vector<PixelPoint> out;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

// Douglas-Peucker needs two fixed ends, which a loop lacks, so the ring is cut at two points far
// apart. The result starts at the lower of the two cut indices, not necessarily at ring[0].
std::vector<PixelPoint> simplify_closed_ring(const std::vector<PixelPoint>& ring, double epsilon) {
  if (ring.size() <= 3) return ring;
  const std::size_t a = farthest_from(ring, ring.front());
  const std::size_t b = farthest_from(ring, ring[a]);
  const std::size_t i = std::min(a, b);
  const std::size_t j = std::max(a, b);
  const std::vector<PixelPoint> first_chain(ring.begin() + static_cast<std::ptrdiff_t>(i),
                                            ring.begin() + static_cast<std::ptrdiff_t>(j) + 1);
  std::vector<PixelPoint> second_chain(ring.begin() + static_cast<std::ptrdiff_t>(j), ring.end());
  second_chain.insert(second_chain.end(), ring.begin(),
                      ring.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  std::vector<PixelPoint> out = simplify_douglas_peucker(first_chain, epsilon);
  const std::vector<PixelPoint> second = simplify_douglas_peucker(second_chain, epsilon);
  // Both ends of the second chain are already in out, as the last and first points of the first
  // chain.
  if (second.size() > 2) out.insert(out.end(), second.begin() + 1, second.end() - 1);
  return out.size() < 3 ? ring : out;
}

RegionResult detect_region_polygon(const PageImage& image, double seed_x, double seed_y,
                                   const FillOptions& options, double simplify_epsilon,
                                   FillMask& mask) {
  RegionResult result;
  result.fill = flood_fill_region(image, seed_x, seed_y, options, mask);
  if (result.fill.escaped || result.fill.filled_pixels < 4) return result;
  const std::vector<PixelPoint> contour =
      trace_moore_contour([&mask](int x, int y) { return mask.get(x, y); }, image.width(),
                          image.height(), result.fill.bbox);
  if (contour.size() < 3) return result;
  std::vector<PixelPoint> simplified = simplify_closed_ring(contour, simplify_epsilon);
  result.polygon = simplified.size() >= 3 ? std::move(simplified) : contour;
  return result;
}

}  // namespace norvane::engines
