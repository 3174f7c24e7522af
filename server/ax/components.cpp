/*
 * Labels the mask with OpenCV, then gathers each label's box, area and coordinate sums in one pass
 * over the rows, run by run. The sums become stats and, if asked for, centroids.
 */
#include "ax/components.hpp"

#include <climits>
#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace norvane::server::ax {

int connected_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, int connectivity, cv::Mat* centroids) {
  const int count = cv::connectedComponents(mask, labels, connectivity, CV_32S);
  struct Extent {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    std::uint32_t area = 0;
    std::uint64_t sum_x = 0, sum_y = 0;
  };
  std::vector<Extent> extents(static_cast<std::size_t>(count));
  for (int y = 0; y < labels.rows; ++y) {
    const int* row = labels.ptr<int>(y);
    for (int x = 0; x < labels.cols;) {
      const int label = row[x], start = x;
      while (++x < labels.cols && row[x] == label) {
      }
      auto& extent = extents[static_cast<std::size_t>(label)];
      const auto length = static_cast<std::uint64_t>(x - start);
      extent.left = std::min(extent.left, start);
      extent.right = std::max(extent.right, x - 1);
      // Rows come in ascending order, so the first run seen fixes the top and the latest one the
      // bottom.
      if (extent.top == INT_MAX) extent.top = y;
      extent.bottom = y;
      extent.area += static_cast<std::uint32_t>(length);
      // The sum of the x values in the run: from 3 to 6 it is (3 + 6) * 4 / 2 = 18. The product is
      // even for any length, so the division is exact.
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
    // The empty case must skip the subtraction, which would overflow on the initial INT_MIN and
    // INT_MAX. Top stays INT_MAX, and the centroid comes out as 0 / 0, not a number.
    row[cv::CC_STAT_LEFT] = empty ? -1 : extent.left;
    row[cv::CC_STAT_TOP] = extent.top;
    row[cv::CC_STAT_WIDTH] = empty ? 0 : extent.right - extent.left + 1;
    row[cv::CC_STAT_HEIGHT] = empty ? 0 : extent.bottom - extent.top + 1;
    row[cv::CC_STAT_AREA] = static_cast<int>(extent.area);
    if (centroids) {
      double* centre = centroids->ptr<double>(label);
      centre[0] = static_cast<double>(extent.sum_x) / extent.area;
      centre[1] = static_cast<double>(extent.sum_y) / extent.area;
    }
  }
  return count;
}

}  // namespace norvane::server::ax
