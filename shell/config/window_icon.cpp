#include "config/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace norvane::shell {
namespace {

struct Colour {
  uint8_t r, g, b;
};

constexpr Colour kBrand{0x0e, 0x9f, 0x6e};
constexpr Colour kWhite{0xff, 0xff, 0xff};
constexpr Colour kViolet{0xa7, 0x8b, 0xfa};

// Coverage of pixel (x, y) by a rounded square filling the icon, for soft edges.
double square_coverage(int x, int y) {
  constexpr double radius = 7.0;
  const double size = kWindowIconSize;
  const double cx = std::clamp(x + 0.5, radius, size - radius);
  const double cy = std::clamp(y + 0.5, radius, size - radius);
  const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
  return std::clamp(radius + 0.5 - distance, 0.0, 1.0);
}

}  // namespace

std::vector<uint8_t> window_icon_rgba() {
  std::vector<uint8_t> pixels(kWindowIconSize * kWindowIconSize * 4, 0);
  // Four rising bars, like sheets in a set: three white, the last in the accent violet.
  struct Bar {
    int left, top;
    Colour colour;
  } bars[] = {{7, 17, kWhite}, {12, 13, kWhite}, {17, 9, kWhite}, {22, 6, kViolet}};
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize; ++x) {
      Colour colour = kBrand;
      for (const auto& bar : bars) {
        if (x >= bar.left && x < bar.left + 3 && y >= bar.top && y < 25) colour = bar.colour;
      }
      uint8_t* pixel = &pixels[(y * kWindowIconSize + x) * 4];
      pixel[0] = colour.r;
      pixel[1] = colour.g;
      pixel[2] = colour.b;
      pixel[3] = static_cast<uint8_t>(std::lround(square_coverage(x, y) * 255));
    }
  }
  return pixels;
}

}  // namespace norvane::shell
