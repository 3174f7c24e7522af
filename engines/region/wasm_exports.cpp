// The C ABI of the region engine's WebAssembly module. One instance per editor holds one
// page image and one fill mask; numeric results go out as doubles through one buffer
// that the wrapper reads right after each call.
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "contour.hpp"

// The used attribute keeps functions that no C++ code calls, and extern "C" keeps their names
// unmangled for the wrapper.
#define NV_EXPORT extern "C" __attribute__((used, visibility("default")))

using namespace norvane::engines;

namespace {

PageImage image;
FillMask mask;
std::vector<double> output;

// A double arrives as a plain JavaScript number, where a 64-bit integer would need a BigInt; any
// fraction is cut off.
FillOptions options_of(int threshold, double max_pixels, int escape_on_border) {
  FillOptions options;
  options.threshold = threshold;
  options.max_pixels = static_cast<std::int64_t>(max_pixels);
  options.escape_on_border = escape_on_border != 0;
  return options;
}

// Replaces the buffer with seven values: the pixel count, the two flags, then min x, min y, max x
// and max y. It must run before put_points, which appends.
void put_summary(const FillResult& fill) {
  output = {static_cast<double>(fill.filled_pixels), fill.escaped ? 1.0 : 0.0,
            fill.seed_on_wall ? 1.0 : 0.0,           static_cast<double>(fill.bbox.min_x),
            static_cast<double>(fill.bbox.min_y),    static_cast<double>(fill.bbox.max_x),
            static_cast<double>(fill.bbox.max_y)};
}

// Writes the number of points, then x and y for each. Appending can move the buffer, so callers
// take its address afterwards.
void put_points(const std::vector<PixelPoint>& points) {
  output.push_back(static_cast<double>(points.size()));
  for (const PixelPoint& p : points) {
    output.push_back(p.x);
    output.push_back(p.y);
  }
}

}  // namespace

// A zero size asks for one byte, so that null means only that memory ran out.
NV_EXPORT void* nv_alloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
NV_EXPORT void nv_free(void* pointer) { std::free(pointer); }

// Replaces the page image; 0 when the memory cannot grow that far.
NV_EXPORT int nv_region_image_create(int width, int height) {
  // The old page and mask go first, so old and new are not held together. On failure the image
  // stays empty.
  image = PageImage();
  mask = FillMask();
  output.clear();
  output.shrink_to_fit();
  std::optional<PageImage> created = PageImage::create(width, height);
  if (!created || !mask.reset(width, height)) return 0;
  image = std::move(*created);
  return 1;
}

// One converted byte per pixel, not RGBA. The address holds until the next image is created and is
// null while there is none.
NV_EXPORT std::uint8_t* nv_region_image_pixels() { return image.pixels(); }

NV_EXPORT int nv_region_image_write_band(const std::uint8_t* rgba, std::size_t length, int y0,
                                         int rows) {
  return image.write_band(rgba, length, y0, rows) ? 1 : 0;
}

NV_EXPORT const double* nv_region_fill(double seed_x, double seed_y, int threshold,
                                       double max_pixels, int escape_on_border) {
  put_summary(flood_fill_region(image, seed_x, seed_y,
                                options_of(threshold, max_pixels, escape_on_border), mask));
  return output.data();
}

// Writes width times height bytes, row by row, from the latest fill or detect; an escaped fill
// shows the part it reached.
NV_EXPORT void nv_region_fill_mask(std::uint8_t* out) {
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) *out++ = mask.get(x, y) ? 1 : 0;
}

// The point count sits at index 7 and the points start at index 8; the count is 0 when the fill
// escaped.
NV_EXPORT const double* nv_region_detect(double seed_x, double seed_y, int threshold,
                                         double max_pixels, int escape_on_border, double epsilon) {
  const RegionResult region = detect_region_polygon(
      image, seed_x, seed_y, options_of(threshold, max_pixels, escape_on_border), epsilon, mask);
  put_summary(region.fill);
  put_points(region.polygon);
  return output.data();
}

// Works on the caller's own bytes, nonzero meaning filled, and leaves the page image and mask
// alone. The box limits are inclusive.
NV_EXPORT const double* nv_region_trace(const std::uint8_t* bytes, int width, int height, int min_x,
                                        int min_y, int max_x, int max_y) {
  const auto filled = [bytes, width](int x, int y) {
    return bytes[static_cast<std::size_t>(y) * width + x] != 0;
  };
  output.clear();
  put_points(trace_moore_contour(filled, width, height, {min_x, min_y, max_x, max_y}));
  return output.data();
}

NV_EXPORT const double* nv_region_simplify(const double* points, int count, double epsilon,
                                           int closed) {
  // The points are copied before the output is cleared, so they may lie in the buffer of an
  // earlier result. The count must not be negative.
  std::vector<PixelPoint> input(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) input[i] = {points[2 * i], points[2 * i + 1]};
  output.clear();
  put_points(closed ? simplify_closed_ring(input, epsilon)
                    : simplify_douglas_peucker(input, epsilon));
  return output.data();
}
