#pragma once
// The page as the region fill and the content snap read it: one byte per pixel, 0 where
// alpha < 8, otherwise ceil(luminance) clamped to 1..255. For an integer threshold T a
// pixel is ink when 0 < v <= T and passable when v > T, exactly as luminance <= T would say.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace norvane::engines {

std::uint8_t page_image_value(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

class PageImage {
 public:
  PageImage() = default;
  // Nothing when the memory for it cannot be had (the WebAssembly heap has a ceiling).
  static std::optional<PageImage> create(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint8_t* pixels() const { return pixels_.get(); }
  std::uint8_t* pixels() { return pixels_.get(); }
  std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  // Converts `rows` rows of RGBA starting at row y0; false when the band does not fit.
  bool write_band(const std::uint8_t* rgba, std::size_t length, int y0, int rows);

 private:
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<std::uint8_t[]> pixels_;
};

}  // namespace norvane::engines
