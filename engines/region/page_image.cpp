#include "page_image.hpp"

#include <cmath>
#include <new>
#include <vector>

#include "exact/raster_diff.hpp"

namespace norvane::engines {

namespace {

std::uint8_t clamped_ceiling(double luma) {
  const double up = std::ceil(luma);
  return static_cast<std::uint8_t>(up < 1 ? 1 : up > 255 ? 255 : up);
}

// In thousandths the luminance is an exact integer, so its ceiling comes from a table, except
// where it is a whole number: there the shared double formula decides (it puts (62, 234, 36)
// just above 160). Greys are whole numbers too, so they get their own table; 0 marks the rest.
struct ValueTables {
  std::vector<std::uint8_t> by_thousandths = std::vector<std::uint8_t>(255'001);
  std::uint8_t grey[256] = {};
  ValueTables() {
    for (int t = 0; t <= 255'000; ++t) {
      by_thousandths[t] = t % 1000 == 0 ? 0 : clamped_ceiling(t / 1000.0);
    }
    for (int v = 0; v < 256; ++v) grey[v] = clamped_ceiling(luminance(v, v, v));
  }
};

const ValueTables& tables() {
  static const ValueTables built;
  return built;
}

inline std::uint8_t value_with(const ValueTables& t, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                               std::uint8_t a) {
  if (a < kMinInkAlpha) return 0;
  const std::uint8_t fast = t.by_thousandths[299 * r + 587 * g + 114 * b];
  if (fast != 0) return fast;
  if (r == g && g == b) return t.grey[r];
  return clamped_ceiling(luminance(r, g, b));
}

}  // namespace

std::uint8_t page_image_value(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return value_with(tables(), r, g, b, a);
}

std::optional<PageImage> PageImage::create(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  tables();  // built here, not during the first band
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  PageImage image;
  image.pixels_.reset(new (std::nothrow) std::uint8_t[size]());
  if (!image.pixels_) return std::nullopt;
  image.width_ = width;
  image.height_ = height;
  return image;
}

bool PageImage::write_band(const std::uint8_t* rgba, std::size_t length, int y0, int rows) {
  if (y0 < 0 || rows < 0 || y0 + rows > height_) return false;
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width_);
  if (length < count * 4) return false;
  std::uint8_t* out = pixels_.get() + static_cast<std::size_t>(y0) * width_;
  for (std::size_t i = 0; i < count; ++i, rgba += 4)
    out[i] = page_image_value(rgba[0], rgba[1], rgba[2], rgba[3]);
  return true;
}

}  // namespace norvane::engines
