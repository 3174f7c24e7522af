#pragma once
// Plan masks (255 where set, 0 elsewhere) read run by run: connected components with their
// boxes, areas and centres, and closing along rows or columns. Each gives what OpenCV gives
// (cv::connectedComponentsWithStats, cv::morphologyEx with a one-pixel-thick rectangle), whose
// per-pixel passes cost several times more on one thread; most of a plan is blank paper.
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

namespace norvane::server::ax {

// A mask's runs (to exclusive), each with the component it belongs to, and each component's
// box. Components are numbered by their first run: with four neighbours, OpenCV's labels less one.
struct MaskRuns {
  struct Run {
    int y, from, to, component;
  };
  std::vector<Run> runs;
  std::vector<cv::Rect> boxes;
};
MaskRuns components_of(const cv::Mat& mask, int connectivity);

// Labels as OpenCV's (four-connected ones from components_of, eight-connected ones by OpenCV,
// whose blocks of four pixels number them otherwise); stats a CC_STAT_MAX-column CV_32S row per
// label, centroids x, y doubles.
int connected_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, int connectivity,
                         cv::Mat* centroids = nullptr);

// Closing with a gap × 1 (rows) or 1 × gap (columns) rectangle, anchored at its middle.
cv::Mat close_rows(const cv::Mat& mask, int gap);
cv::Mat close_columns(const cv::Mat& mask, int gap);

inline bool eight_clear(const std::uint8_t* at) {
  std::uint64_t eight;
  std::memcpy(&eight, at, sizeof eight);
  return eight == 0;
}

// Calls visit(from, to) for each run of set pixels in a row, to exclusive; blank paper is passed
// over eight pixels at a time.
template <class Visit>
void for_each_run(const std::uint8_t* row, int cols, Visit&& visit) {
  for (int x = 0; x < cols;) {
    while (x + 8 <= cols && eight_clear(row + x)) x += 8;
    while (x < cols && !row[x]) ++x;
    if (x == cols) return;
    int from = x;
    while (x < cols && row[x]) ++x;
    visit(from, x);
  }
}

}  // namespace norvane::server::ax
