/*
 * Works on a mask's runs of set pixels instead of its single pixels, both to find connected
 * components and to close gaps. components_of gathers the runs row by row with for_each_run, joins
 * touching ones in a union-find and numbers the resulting sets. connected_components paints those
 * numbers into a label image, or lets OpenCV label it, then measures the labels in one pass of its
 * own. close_rows does dilation and erosion as arithmetic on run ends, and close_columns reuses it
 * on the transposed mask.
 */
#include "ax/masks.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace norvane::server::ax {

MaskRuns components_of(const cv::Mat& mask, int connectivity) {
  MaskRuns found;
  auto& runs = found.runs;
  std::vector<std::size_t> row_starts;  // a row's runs, and one past the last row's
  for (int y = 0; y < mask.rows; ++y) {
    row_starts.push_back(runs.size());
    for_each_run(mask.ptr<std::uint8_t>(y), mask.cols, [&](int from, int to) { runs.push_back({y, from, to, 0}); });
  }
  // With this closing entry the runs of row y are [row_starts[y], row_starts[y + 1]) for the last
  // row too; a blank row gives two equal entries.
  row_starts.push_back(runs.size());
  // A run joins the runs above it that share a column (or touch one at a corner, with eight
  // neighbours); each set's root is its first run.
  const int corner = connectivity == 8 ? 1 : 0;
  std::vector<std::size_t> parent(runs.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (std::size_t y = 1; y + 1 < row_starts.size(); ++y) {
    // Both rows are in column order, so this index only moves forward; j starts from it again
    // because one wide run can touch several below. A run [2, 5) above [5, 8) is skipped with
    // corner 0 (5 <= 5) and joined with corner 1 (6 > 5).
    std::size_t above = row_starts[y - 1];
    for (std::size_t i = row_starts[y]; i < row_starts[y + 1]; ++i) {
      while (above < row_starts[y] && runs[above].to + corner <= runs[i].from) ++above;
      for (std::size_t j = above; j < row_starts[y] && runs[j].from < runs[i].to + corner; ++j) {
        const std::size_t a = root(i), b = root(j);
        // The lower index stays the root, which keeps a root its set's first run; the numbering
        // below relies on that.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    }
  }
  std::vector<int> number(runs.size(), -1);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    int& component = number[root(i)];
    auto& run = runs[i];
    if (component < 0) {
      component = static_cast<int>(found.boxes.size());
      found.boxes.emplace_back(run.from, run.y, run.to - run.from, 1);
    }
    run.component = component;
    // Taken only after emplace_back, which may move the boxes.
    cv::Rect& box = found.boxes[static_cast<std::size_t>(component)];
    box |= cv::Rect(run.from, run.y, run.to - run.from, 1);
  }
  return found;
}

int connected_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, int connectivity, cv::Mat* centroids) {
  int count;
  if (connectivity == 4) {
    const auto found = components_of(mask, 4);
    labels = cv::Mat::zeros(mask.size(), CV_32S);
    for (const auto& run : found.runs) {
      int* row = labels.ptr<int>(run.y);
      // Label 0 is the background, so component numbers shift up by one.
      std::fill(row + run.from, row + run.to, run.component + 1);
    }
    count = static_cast<int>(found.boxes.size()) + 1;
  } else {
    count = cv::connectedComponents(mask, labels, connectivity, CV_32S);
  }
  struct Extent {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    std::uint32_t area = 0;
    std::uint64_t sum_x = 0, sum_y = 0;
  };
  std::vector<Extent> extents(static_cast<std::size_t>(count));
  for (int y = 0; y < labels.rows; ++y) {
    const int* row = labels.ptr<int>(y);
    // No step here: the inner loop moves x past at least one pixel.
    for (int x = 0; x < labels.cols;) {
      const int label = row[x], start = x;
      while (++x < labels.cols && row[x] == label) {
      }
      auto& extent = extents[static_cast<std::size_t>(label)];
      const auto length = static_cast<std::uint64_t>(x - start);
      extent.left = std::min(extent.left, start);
      extent.right = std::max(extent.right, x - 1);
      if (extent.top == INT_MAX) extent.top = y;
      extent.bottom = y;
      extent.area += static_cast<std::uint32_t>(length);
      // The sum of columns start to x - 1: for 3 to 6, (3 + 6) * 4 / 2 = 18. The product is even
      // for any length, so the division is exact.
      extent.sum_x += (static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(x - 1)) * length / 2;
      extent.sum_y += static_cast<std::uint64_t>(y) * length;
    }
  }
  stats.create(count, cv::CC_STAT_MAX, CV_32S);
  if (centroids) centroids->create(count, 2, CV_64F);
  for (int label = 0; label < count; ++label) {
    const auto& extent = extents[static_cast<std::size_t>(label)];
    int* row = stats.ptr<int>(label);
    // A label without pixels (the background of a mask set everywhere) reads as OpenCV's does.
    const bool empty = extent.area == 0;
    row[cv::CC_STAT_LEFT] = empty ? -1 : extent.left;
    row[cv::CC_STAT_TOP] = extent.top;
    row[cv::CC_STAT_WIDTH] = empty ? 0 : extent.right - extent.left + 1;
    row[cv::CC_STAT_HEIGHT] = empty ? 0 : extent.bottom - extent.top + 1;
    row[cv::CC_STAT_AREA] = static_cast<int>(extent.area);
    if (centroids) {
      double* centre = centroids->ptr<double>(label);
      // For a label without pixels this is 0.0 / 0, which gives NaN.
      centre[0] = static_cast<double>(extent.sum_x) / extent.area;
      centre[1] = static_cast<double>(extent.sum_y) / extent.area;
    }
  }
  return count;
}

// Dilation spreads each run by the window [x - anchor, x - anchor + gap - 1] (nothing comes in
// from beyond the edges); erosion then keeps x where that whole window, cut at the edges, is
// set. Gathered per dilated run, as the runs come.
cv::Mat close_rows(const cv::Mat& mask, int gap) {
  const int anchor = gap / 2, cols = mask.cols;
  cv::Mat out = cv::Mat::zeros(mask.size(), CV_8UC1);
  for (int y = 0; y < mask.rows; ++y) {
    auto* row = out.ptr<std::uint8_t>(y);
    int from = -1, to = -1;  // the dilated run being gathered, both ends in
    auto keep_eroded = [&] {
      // At an edge the window is cut short, so a run that reaches it is not pulled back from it.
      int first = from == 0 ? 0 : from + anchor;
      int last = to == cols - 1 ? cols - 1 : to - gap + 1 + anchor;
      if (first <= last) std::memset(row + first, 255, static_cast<std::size_t>(last - first + 1));
    };
    for_each_run(mask.ptr<std::uint8_t>(y), cols, [&](int start, int end) {
      int grown_from = std::max(0, start + anchor - gap + 1), grown_to = std::min(cols - 1, end - 1 + anchor);
      // Dilated runs that overlap or just touch become one, which fills holes shorter than gap.
      // With gap 3, [2, 4) grows to 1..4 and [6, 8) to 5..8; they merge to 1..8 and erode to 2..7,
      // so the hole at 4 and 5 is set.
      if (from >= 0 && grown_from <= to + 1) {
        to = std::max(to, grown_to);
        return;
      }
      if (from >= 0) keep_eroded();
      from = grown_from, to = grown_to;
    });
    // The last run of a row has no successor to write it out.
    if (from >= 0) keep_eroded();
  }
  return out;
}

cv::Mat close_columns(const cv::Mat& mask, int gap) {
  cv::Mat across, out;
  cv::transpose(mask, across);
  cv::transpose(close_rows(across, gap), out);
  return out;
}

}  // namespace norvane::server::ax
