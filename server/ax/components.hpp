#pragma once
// Connected components with their boxes, areas and centres, laid out as
// cv::connectedComponentsWithStats lays them out (a CC_STAT_MAX-column CV_32S row per label;
// centroids as x, y doubles) and with its labels. Its own statistics pass, on one thread,
// costs several times the labelling: this one takes each row's runs of one label at once.
#include <opencv2/core.hpp>

namespace norvane::server::ax {

int connected_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, int connectivity,
                         cv::Mat* centroids = nullptr);

}  // namespace norvane::server::ax
