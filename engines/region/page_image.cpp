#include "page_image.hpp"

#include <cmath>
#include <new>

#include "exact/raster_diff.hpp"

namespace norvane::engines {

std::uint8_t page_image_value(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a < kMinInkAlpha) return 0;
  // In thousandths the luminance is an exact integer; its ceiling is the double formula's
  // except where the luminance is a whole number, which the shared double formula decides
  // (it puts (62, 234, 36) just above 160), so thresholds agree with every other ink test.
  const int thousandths = 299 * r + 587 * g + 114 * b;
  int up = (thousandths + 999) / 1000;
  if (thousandths % 1000 == 0) up = static_cast<int>(std::ceil(luminance(r, g, b)));
  return static_cast<std::uint8_t>(up < 1 ? 1 : up > 255 ? 255 : up);
}

std::optional<PageImage> PageImage::create(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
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
