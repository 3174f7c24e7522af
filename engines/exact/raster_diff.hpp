#pragma once
// Pixel-level difference of two equally sized RGBA renderings: ink classes, overlay,
// counts, change ratio, changed bounds and regions of changed cells.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace norvane::engines {

inline constexpr double kInkThreshold = 160;
inline constexpr int kMinInkAlpha = 8;

// Evaluated left to right in IEEE double, never contracted: the boundary colours
// (62, 234, 36 sits just above 160) must classify the same everywhere.
inline double luminance(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Bytes past the end of the raster count as 0.
bool is_ink(const std::uint8_t* bytes, std::size_t length, std::size_t offset, double threshold);

enum class PixelClass : std::uint8_t { unchanged = 0, removed = 1, added = 2, background = 3 };

inline PixelClass classify_pixel(bool ink_before, bool ink_after) {
  if (ink_before) return ink_after ? PixelClass::unchanged : PixelClass::removed;
  return ink_after ? PixelClass::added : PixelClass::background;
}

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Indexed by PixelClass.
struct DiffColors {
  Rgba by_class[4] = {{110, 110, 110, 90}, {220, 38, 38, 255}, {37, 99, 235, 255}, {0, 0, 0, 0}};
};

struct Raster {
  const std::uint8_t* data;
  std::size_t length;  // may be short of width × height × 4
};

struct RegionOptions {
  int cell_size = 8;
  int min_pixels = 24;
  int max_regions = 200;
};

enum class RegionKind : std::uint8_t { added = 0, removed = 1, mixed = 2 };

struct Box {
  int x, y, width, height;
};

struct Region {
  Box bbox;
  RegionKind kind;
  std::int64_t added_pixels, removed_pixels, ink_pixels;
};

struct PixelCounts {
  std::int64_t unchanged = 0, removed = 0, added = 0, background = 0;
};

struct DiffResult {
  PixelCounts counts;
  double change_ratio = 0;
  std::optional<Box> changed_bounds;  // every added or removed pixel; width = max - min + 1
  std::vector<Region> regions;        // only when regions were asked for
};

// (added + removed) / (added + removed + unchanged); 0 when nothing is ink.
double change_ratio(const PixelCounts& counts);

// overlay: width × height × 4 bytes, or null to skip painting it.
DiffResult compute_version_diff(Raster before, Raster after, int width, int height,
                                double threshold, const DiffColors& colors, std::uint8_t* overlay,
                                const RegionOptions* regions);

}  // namespace norvane::engines
