#pragma once
// Scanline fill of the passable pixels around a seed, with an explicit stack.
#include <cstdint>
#include <memory>

#include "page_image.hpp"

namespace norvane::engines {

struct PixelBox {
  int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

struct FillOptions {
  int threshold = 128;
  std::int64_t max_pixels = 4'000'000;
  bool escape_on_border = true;
};

struct FillResult {
  std::int64_t filled_pixels = 0;
  bool escaped = false;
  bool seed_on_wall = false;
  PixelBox bbox;
};

// One bit per pixel; kept between fills so a large page does not allocate on every click.
// A mask that could not be had leaves the fill empty and escaped.
class FillMask {
 public:
  // Clears the mask for an image of this size; false when its memory cannot be had.
  bool reset(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  bool get(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
    return (bits_[i >> 6] >> (i & 63)) & 1U;
  }
  void set_run(int x0, int x1, int y);

 private:
  int width_ = 0;
  int height_ = 0;
  std::size_t words_ = 0;
  std::unique_ptr<std::uint64_t[]> bits_;
};

FillResult flood_fill_region(const PageImage& image, double seed_x, double seed_y,
                             const FillOptions& options, FillMask& mask);

}  // namespace norvane::engines
