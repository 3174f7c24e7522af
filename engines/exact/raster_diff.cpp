/*
 * Compares two RGBA rasters pixel by pixel, classing each pixel by whether it is ink before and
 * after, and gathers neighbouring changes into regions. compute_version_diff picks one of two
 * loops: classify_complete when both rasters are long enough to read without bounds checks,
 * classify_partial when either is short. Both loops fill the counts, bounds, overlay and CellGrid
 * in a single pass. group_regions then works from the grid's cells and never looks at pixels
 * again, so the grid must be complete before it runs. The two loops must agree on what ink is, so
 * ink_at and is_ink have to change together.
 */
#include "raster_diff.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace norvane::engines {
namespace {

// Same answer as is_ink on a whole pixel, but it settles most pixels without the
// luminance: rounding is monotonic and the weights sum to 1 within a few ulps, so a
// pixel whose every channel is above threshold + 1 cannot be ink, and one whose every
// channel is below threshold - 1 must be.
inline bool ink_at(const std::uint8_t* p, double threshold) {
  // Alpha comes first: a nearly transparent pixel is not ink however dark its colour bytes are.
  if (p[3] < kMinInkAlpha) return false;
  const std::uint8_t low = std::min(p[0], std::min(p[1], p[2]));
  // With threshold 160, a lowest channel of 162 is above 161 and settles as not ink, while a
  // highest channel of 158 is below 159 and settles as ink. (62, 234, 36) passes both tests and
  // needs the luminance.
  if (low > threshold + 1) return false;
  const std::uint8_t high = std::max(p[0], std::max(p[1], p[2]));
  if (high < threshold - 1) return true;
  return luminance(p[0], p[1], p[2]) <= threshold;
}

// Per-cell statistics in fixed-size arrays, filled in the same pass as the overlay.
struct CellGrid {
  int cell, columns, rows;
  std::vector<std::int32_t> added, removed, min_x, min_y, max_x, max_y;

  // Columns and rows round up so a partial cell at the right or bottom edge still has a slot:
  // width 100 with cell 8 gives 107 / 8 = 13 columns. The initialisers read the member cell,
  // already raised to at least 1, so cell must stay declared before columns and rows.
  CellGrid(int width, int height, int cell_size)
      : cell(std::max(1, cell_size)),
        columns(std::max(1, (width + cell - 1) / cell)),
        rows(std::max(1, (height + cell - 1) / cell)) {
    const std::size_t n = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    added.assign(n, 0);
    removed.assign(n, 0);
    // Start values that the first recorded pixel replaces on both sides, so a cell needs no
    // separate "empty" flag.
    min_x.assign(n, INT32_MAX);
    min_y.assign(n, INT32_MAX);
    max_x.assign(n, -1);
    max_y.assign(n, -1);
  }

  // Cells are stored row by row. With cell 8 and 13 columns, pixel (17, 9) lands in row 1, column
  // 2, index 15. The pixel must lie inside the raster, since the index is not checked.
  void record(int x, int y, bool is_added) {
    const std::size_t i = static_cast<std::size_t>(y / cell) * static_cast<std::size_t>(columns) +
                          static_cast<std::size_t>(x / cell);
    (is_added ? added : removed)[i] += 1;
    min_x[i] = std::min(min_x[i], x);
    min_y[i] = std::min(min_y[i], y);
    max_x[i] = std::max(max_x[i], x);
    max_y[i] = std::max(max_y[i], y);
  }

  bool changed(std::size_t i) const { return added[i] + removed[i] > 0; }
};

// Total order: row band of the top edge, then left, then top, then more ink first.
bool reads_before(const Region& a, const Region& b, int cell) {
  // With cell 8, tops at y = 10 and y = 15 share band 1, so the one further left reads first even
  // if it sits a little lower.
  const int band_a = a.bbox.y / cell, band_b = b.bbox.y / cell;
  if (band_a != band_b) return band_a < band_b;
  if (a.bbox.x != b.bbox.x) return a.bbox.x < b.bbox.x;
  if (a.bbox.y != b.bbox.y) return a.bbox.y < b.bbox.y;
  return a.ink_pixels > b.ink_pixels;
}

// Flood fill over changed cells with an explicit stack instead of recursion, so a large region
// cannot exhaust the call stack. Each fill sums its cells' counts and merges their pixel bounds,
// which keeps the box tight to the changed pixels and not to cell edges.
std::vector<Region> group_regions(const CellGrid& grid, const RegionOptions& options) {
  const std::size_t n = grid.added.size();
  std::vector<bool> visited(n, false);
  std::vector<std::size_t> stack;
  std::vector<Region> regions;
  for (std::size_t start = 0; start < n; ++start) {
    if (visited[start] || !grid.changed(start)) continue;
    std::int64_t added = 0, removed = 0;
    int min_x = INT32_MAX, min_y = INT32_MAX, max_x = -1, max_y = -1;
    visited[start] = true;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      added += grid.added[i];
      removed += grid.removed[i];
      min_x = std::min(min_x, grid.min_x[i]);
      min_y = std::min(min_y, grid.min_y[i]);
      max_x = std::max(max_x, grid.max_x[i]);
      max_y = std::max(max_y, grid.max_y[i]);
      const int cx = static_cast<int>(i % static_cast<std::size_t>(grid.columns));
      const int cy = static_cast<int>(i / static_cast<std::size_t>(grid.columns));
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = cx + dx, ny = cy + dy;
          // Diagonal neighbours count as touching. The range test must come before the index is
          // built: column -1 would otherwise turn into the last cell of the row above.
          if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= grid.columns || ny >= grid.rows)
            continue;
          const std::size_t j =
              static_cast<std::size_t>(ny) * static_cast<std::size_t>(grid.columns) +
              static_cast<std::size_t>(nx);
          if (visited[j] || !grid.changed(j)) continue;
          // Marked when pushed, not when popped, so a cell reachable from several neighbours
          // enters the stack once and its pixels are counted once.
          visited[j] = true;
          stack.push_back(j);
        }
      }
    }
    // The minimum applies to the whole region: three touching cells of 10 pixels each make 30 and
    // pass a minimum of 24, though none would alone.
    if (added + removed < options.min_pixels) continue;
    // A region has at least one changed pixel, so added and removed cannot both be 0 here.
    const RegionKind kind = removed == 0 ? RegionKind::added
                            : added == 0 ? RegionKind::removed
                                         : RegionKind::mixed;
    // The maxima are inclusive, hence the + 1: a region on the single column 5 has width 1.
    regions.push_back({{min_x, min_y, max_x - min_x + 1, max_y - min_y + 1},
                       kind,
                       added,
                       removed,
                       added + removed});
  }
  const int cell = grid.cell;
  const auto reading = [cell](const Region& a, const Region& b) {
    return reads_before(a, b, cell);
  };
  // A limit of 0 or less still keeps one region.
  const std::size_t keep = static_cast<std::size_t>(std::max(1, options.max_regions));
  if (regions.size() > keep) {
    // Two sorts on purpose: this one decides which regions survive the cut, largest first with
    // ties broken by reading order, and the last one puts the survivors back into reading order.
    std::stable_sort(regions.begin(), regions.end(), [&](const Region& a, const Region& b) {
      if (a.ink_pixels != b.ink_pixels) return a.ink_pixels > b.ink_pixels;
      return reading(a, b);
    });
    regions.resize(keep);
  }
  std::stable_sort(regions.begin(), regions.end(), reading);
  return regions;
}

// memcpy allows any alignment. The number depends on the machine's byte order, so it is fit for
// equality tests and for copying back, not for picking out channels.
inline std::uint32_t load_pixel(const std::uint8_t* p) {
  std::uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

// Ink of a pixel, remembering the last colour asked about: drawings are long runs of one colour.
class InkMemo {
 public:
  explicit InkMemo(double threshold) : threshold_(threshold) {}
  // value and p must describe the same pixel: the value is the key, the bytes are what gets judged
  // on a miss.
  bool operator()(std::uint32_t value, const std::uint8_t* p) {
    if (value != last_value_) {
      last_value_ = value;
      last_ink_ = ink_at(p, threshold_);
    }
    return last_ink_;
  }
  std::uint32_t last_value() const { return last_value_; }
  bool last_ink() const { return last_ink_; }

 private:
  double threshold_;
  std::uint32_t last_value_ = 0;  // transparent black, which is never ink
  bool last_ink_ = false;
};

// Four pixels at a time (SSE natively, SIMD128 in WebAssembly) through the
// compilers' vector extension.
using Pixels4 = std::uint32_t __attribute__((vector_size(16)));

// Reads 16 bytes, so the caller must have four whole pixels left.
inline Pixels4 load4(const std::uint8_t* p) {
  Pixels4 value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Expects a comparison result, where each lane is all ones or zero. Other non-zero lanes, such as
// 1 and 2, would AND to 0 in the fallback yet pass the WebAssembly test.
inline bool all_lanes(Pixels4 mask) {
#if defined(__wasm_simd128__)
  return wasm_i32x4_all_true(reinterpret_cast<v128_t>(mask));
#else
  return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

// max_x stays -1 until a pixel is added; compute_version_diff reads that as "nothing changed".
struct Bounds {
  int min_x = INT32_MAX, min_y = INT32_MAX, max_x = -1, max_y = -1;
  void add(int x, int y) {
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
  }
};

// Whole rasters: a pixel that is the same in both revisions (nearly all of them) is
// settled with one comparison and the memo.
void classify_complete(const std::uint8_t* before, const std::uint8_t* after, int width, int height,
                       double threshold, const std::uint32_t* palette, std::uint8_t* overlay,
                       CellGrid* grid, PixelCounts& counts, Bounds& bounds) {
  // Separate memos, so the colours of changed pixels do not push out the one that the four-pixel
  // run compares against.
  InkMemo same(threshold), ink_before(threshold), ink_after(threshold);
  std::int64_t unchanged = 0, removed = 0, added = 0, background = 0;
  std::size_t offset = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, offset += 4) {
      // Runs of four pixels that are alike in both revisions and equal to the colour
      // last seen are settled in a tight loop of their own.
      if (x + 4 <= width) {
        const Pixels4 last = Pixels4{} + same.last_value();
        const bool ink = same.last_ink();
        const Pixels4 colour = Pixels4{} + palette[ink ? 0 : 3];
        const int start = x;
        while (x + 4 <= width) {
          const Pixels4 b4 = load4(before + offset), a4 = load4(after + offset);
          // Both comparisons are needed: pixels alike in the two revisions but of another colour
          // may have a different ink answer.
          if (!all_lanes(static_cast<Pixels4>((b4 == a4) & (b4 == last)))) break;
          if (overlay != nullptr) std::memcpy(overlay + offset, &colour, sizeof colour);
          x += 4;
          offset += 16;
        }
        (ink ? unchanged : background) += x - start;
        // The offset already stands at the next row's first pixel. Leaving now skips the loop's
        // own step and keeps the code below from reading that pixel as part of this row.
        if (x == width) break;
      }
      const std::uint32_t b = load_pixel(before + offset), a = load_pixel(after + offset);
      std::size_t index;
      if (a == b) {
        // A colour that broke the run is judged here and becomes the memo's last value, so the
        // next turn can run on it.
        const bool ink = same(b, before + offset);
        unchanged += ink;
        background += !ink;
        index = ink ? 0 : 3;
      } else {
        const bool was = ink_before(b, before + offset), is = ink_after(a, after + offset);
        index = static_cast<std::size_t>(classify_pixel(was, is));
        unchanged += was & is;
        background += !was & !is;
        // Different bytes need not mean a change: two dark shades are both ink and count as
        // unchanged.
        if (was != is) {
          removed += was;
          added += is;
          bounds.add(x, y);
          if (grid != nullptr) grid->record(x, y, is);
        }
      }
      if (overlay != nullptr) std::memcpy(overlay + offset, &palette[index], 4);
    }
  }
  counts = {unchanged, removed, added, background};
}

// Short rasters: missing bytes count as 0, so every pixel goes through is_ink.
void classify_partial(Raster before, Raster after, int width, int height, double threshold,
                      const std::uint32_t* palette, std::uint8_t* overlay, CellGrid* grid,
                      PixelCounts& counts, Bounds& bounds) {
  std::int64_t tally[4] = {0, 0, 0, 0};
  std::size_t offset = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, offset += 4) {
      const bool was = is_ink(before.data, before.length, offset, threshold);
      const bool is = is_ink(after.data, after.length, offset, threshold);
      const auto index = static_cast<std::size_t>(classify_pixel(was, is));
      ++tally[index];
      if (overlay != nullptr) std::memcpy(overlay + offset, &palette[index], 4);
      if (was != is) {
        bounds.add(x, y);
        if (grid != nullptr) grid->record(x, y, is);
      }
    }
  }
  // Indexed by PixelClass, whose values 0 to 3 follow the field order of PixelCounts; reordering
  // either one would swap counts.
  counts = {tally[0], tally[1], tally[2], tally[3]};
}

}  // namespace

bool is_ink(const std::uint8_t* bytes, std::size_t length, std::size_t offset, double threshold) {
  // A pixel cut off before its alpha byte gets alpha 0 and so is not ink: with length 6, the pixel
  // at offset 4 has red and green but no byte 7.
  const auto channel = [&](std::size_t i) -> double {
    return offset + i < length ? bytes[offset + i] : 0;
  };
  if (channel(3) < kMinInkAlpha) return false;
  return luminance(channel(0), channel(1), channel(2)) <= threshold;
}

// Background is left out, so empty paper does not dilute the ratio: 3 added, 1 removed and 12
// unchanged give 4 / 16 = 0.25.
double change_ratio(const PixelCounts& counts) {
  const std::int64_t changed = counts.added + counts.removed;
  const std::int64_t inked = changed + counts.unchanged;
  return inked == 0 ? 0 : static_cast<double>(changed) / static_cast<double>(inked);
}

DiffResult compute_version_diff(Raster before, Raster after, int width, int height,
                                double threshold, const DiffColors& colors, std::uint8_t* overlay,
                                const RegionOptions* regions) {
  DiffResult result;
  if (width <= 0 || height <= 0) return result;
  std::optional<CellGrid> grid;
  if (regions != nullptr) grid.emplace(width, height, regions->cell_size);
  CellGrid* cells = grid ? &*grid : nullptr;
  std::uint32_t palette[4];
  // Copied as raw bytes, so writing an entry to the overlay puts r, g, b, a back in that order on
  // any machine.
  std::memcpy(palette, colors.by_class, sizeof palette);
  Bounds bounds;
  const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // Both lengths must suffice, because classify_complete reads without checking them.
  if (before.length >= needed && after.length >= needed) {
    classify_complete(before.data, after.data, width, height, threshold, palette, overlay, cells,
                      result.counts, bounds);
  } else {
    classify_partial(before, after, width, height, threshold, palette, overlay, cells,
                     result.counts, bounds);
  }
  if (bounds.max_x >= 0) {
    result.changed_bounds = Box{bounds.min_x, bounds.min_y, bounds.max_x - bounds.min_x + 1,
                                bounds.max_y - bounds.min_y + 1};
  }
  result.change_ratio = change_ratio(result.counts);
  if (grid) result.regions = group_regions(*grid, *regions);
  return result;
}

}  // namespace norvane::engines
