/*
 * Small builders for the parts of an answer: coordinates as fractions of the page, a request for a
 * title crop, ids and timestamps. The functions taking a size divide by it, so both its sides must
 * be non-zero.
 */
#include "ax/endpoint.hpp"

#include <cstdio>
#include <ctime>
#include <random>

namespace norvane::server::ax {

nlohmann::json points_json(const std::vector<cv::Point2d>& points) {
  auto out = nlohmann::json::array();
  for (const auto& p : points) out.push_back({{"x", std::round(p.x * 1e5) / 1e5}, {"y", std::round(p.y * 1e5) / 1e5}});
  return out;
}

// Corners run from top left through top right to bottom left. The far edge is x + width: a box at
// 100, 200 wide, on a page of 800 spans 0.125 to 0.375.
nlohmann::json box_polygon_json(const cv::Rect& box, cv::Size size) {
  double x0 = static_cast<double>(box.x) / size.width, y0 = static_cast<double>(box.y) / size.height;
  double x1 = static_cast<double>(box.x + box.width) / size.width, y1 = static_cast<double>(box.y + box.height) / size.height;
  return points_json({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Leaves the answer untouched when no crop is wanted.
void ask_for_title_crop(nlohmann::json& answer, const PageText& text, cv::Size size) {
  if (!text.crop_wanted) return;
  const cv::Rect& box = *text.crop_wanted;
  auto share = [](double value) { return std::round(value * 1e4) / 1e4; };
  answer["titleBlockRequest"] = {{"region",
                                  {{"x", share(static_cast<double>(box.x) / size.width)},
                                   {"y", share(static_cast<double>(box.y) / size.height)},
                                   {"width", share(static_cast<double>(box.width) / size.width)},
                                   {"height", share(static_cast<double>(box.height) / size.height)}}},
                                 {"dpi", kTitleCropDpi}};
}

// Masking to 48 bits keeps the number to twelve hex digits, zero-padded. Each thread has its own
// generator, so no lock is needed.
std::string new_id(const std::string& prefix) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffull));
  return prefix + buffer;
}

std::string now_iso() {
  auto now = std::chrono::system_clock::now();
  // Taken from the same clock reading as the seconds, so the two parts belong together; 7 ms
  // prints as .007.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[40];
  std::snprintf(out, sizeof out, "%s.%03lldZ", buffer, static_cast<long long>(ms));
  return out;
}

}  // namespace norvane::server::ax
