/*
 * Fills the area around a seed run by run, marking each horizontal run in the mask and queuing
 * starting points in the rows above and below. The fill ends when the stack is empty, or early as
 * escaped when it meets the page border or the pixel limit. An early end leaves the runs marked so
 * far in the mask.
 */
#include "flood_fill.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace norvane::engines {

bool FillMask::reset(int width, int height) {
  // Rounds up to whole words: 10 by 10 pixels need 2. Another size with the same word count reuses
  // the memory.
  const std::size_t words =
      (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 63) / 64;
  if (!bits_ || words_ != words) {
    bits_.reset(new (std::nothrow) std::uint64_t[words]);
    words_ = bits_ ? words : 0;
  }
  width_ = bits_ ? width : 0;
  height_ = bits_ ? height : 0;
  if (!bits_) return false;
  std::fill_n(bits_.get(), words, std::uint64_t{0});
  return true;
}

void FillMask::set_run(int x0, int x1, int y) {
  const std::size_t row = static_cast<std::size_t>(y) * width_;
  for (int x = x0; x <= x1; ++x) {
    const std::size_t i = row + x;
    bits_[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
}

FillResult flood_fill_region(const PageImage& image, double seed_x, double seed_y,
                             const FillOptions& options, FillMask& mask) {
  const int width = image.width();
  const int height = image.height();
  FillResult result;
  if (!mask.reset(width, height)) {
    result.escaped = true;
    return result;
  }
  // Halves round up, so a seed at -0.5 still lands on pixel 0.
  const double rx = std::floor(seed_x + 0.5);
  const double ry = std::floor(seed_y + 0.5);
  if (!(rx >= 0 && ry >= 0 && rx < width && ry < height)) {
    result.escaped = true;
    const int cx = static_cast<int>(std::clamp(rx, -1e9, 1e9));
    const int cy = static_cast<int>(std::clamp(ry, -1e9, 1e9));
    result.bbox = {cx, cy, cx, cy};
    return result;
  }
  const int sx = static_cast<int>(rx);
  const int sy = static_cast<int>(ry);
  result.bbox = {sx, sy, sx, sy};
  const int threshold = options.threshold;
  auto passable = [&](int x, int y) { return image.at(x, y) > threshold; };
  if (!passable(sx, sy)) {
    result.seed_on_wall = true;
    result.escaped = true;
    return result;
  }

  // Starts inside out so that the first run sets all four sides.
  PixelBox box{width, height, -1, -1};
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(sx, sy);
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    // Another run may have covered this pixel after it was pushed.
    if (mask.get(x, y) || !passable(x, y)) continue;
    int left = x;
    int right = x;
    while (left > 0 && !mask.get(left - 1, y) && passable(left - 1, y)) --left;
    while (right < width - 1 && !mask.get(right + 1, y) && passable(right + 1, y)) ++right;
    // This escape leaves the current run uncounted, while the top and bottom test further down
    // comes after counting.
    if (options.escape_on_border && (left == 0 || right == width - 1)) {
      result.escaped = true;
      break;
    }
    mask.set_run(left, right, y);
    result.filled_pixels += right - left + 1;
    box.min_x = std::min(box.min_x, left);
    box.max_x = std::max(box.max_x, right);
    box.min_y = std::min(box.min_y, y);
    box.max_y = std::max(box.max_y, y);
    // Checked once per run, so the count can pass the limit: with a limit of 10, runs of 4 stop at
    // 12.
    if (result.filled_pixels >= options.max_pixels) {
      result.escaped = true;
      break;
    }
    if (options.escape_on_border && (y == 0 || y == height - 1)) {
      result.escaped = true;
      break;
    }
    for (const int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= height) continue;
      // One start per open stretch is enough, since a popped start widens both ways. Under a run
      // 2..8 with a wall at 5, columns 2 and 6 are pushed.
      bool in_run = false;
      for (int nx = left; nx <= right; ++nx) {
        const bool open = !mask.get(nx, ny) && passable(nx, ny);
        if (open && !in_run) stack.emplace_back(nx, ny);
        in_run = open;
      }
    }
  }
  // With no run recorded, the box stays on the seed pixel.
  if (result.filled_pixels > 0) result.bbox = box;
  return result;
}

}  // namespace norvane::engines
