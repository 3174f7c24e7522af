// "review": findings by fixed rules, each with a stable rule id, over the plan's dimensions,
// title block, rebar marks and cover notes; with a before image, the changed regions too.
#include <algorithm>
#include <cmath>
#include <memory>
#include <opencv2/imgproc.hpp>

#include "ax/endpoint.hpp"
#include "ax/errors.hpp"
#include "ax/plan_reading.hpp"
#include "ax/request_fields.hpp"
#include "ax/review_rules.hpp"
#include "exact/raster_diff.hpp"

namespace norvane::server::ax {

namespace {

// The cap applies to changed regions alone, so text findings never use it up. Regions beyond it
// are left out in the order the diff lists them.
constexpr std::size_t kMaxChangeFindings = 50;

// Widens 8-bit single-channel grey to RGBA, row after row without padding, so pixel (x, y) starts
// at byte 4 * (y * cols + x). A grey of 200 becomes 200, 200, 200, 255.
std::vector<std::uint8_t> rgba_of(const cv::Mat& gray) {
  std::vector<std::uint8_t> out(gray.total() * 4);
  std::size_t i = 0;
  for (int y = 0; y < gray.rows; ++y)
    for (int x = 0; x < gray.cols; ++x) {
      auto v = gray.at<std::uint8_t>(y, x);
      out[i++] = v, out[i++] = v, out[i++] = v, out[i++] = 255;
    }
  return out;
}

std::vector<Finding> changes(const cv::Mat& before_gray, const cv::Mat& after) {
  cv::Mat before;
  // The diff takes one width and height for both buffers, so the earlier page is first stretched
  // to the later page's exact size. Region boxes then count in the later page's pixels.
  cv::resize(before_gray, before, after.size(), 0, 0, cv::INTER_AREA);
  auto a = rgba_of(before), b = rgba_of(after);
  engines::RegionOptions options;
  auto diff = engines::compute_version_diff({a.data(), a.size()}, {b.data(), b.size()}, after.cols, after.rows,
                                            engines::kInkThreshold, engines::DiffColors{}, nullptr, &options);
  std::vector<Finding> found;
  for (const auto& region : diff.regions) {
    if (found.size() == kMaxChangeFindings) break;
    Finding finding;
    finding.rule_id = "version-diff";
    finding.category = "change";
    finding.severity = "info";
    finding.description = "이전 도면과 달라진 영역입니다 (추가 " + std::to_string(region.added_pixels) + " px, 삭제 " +
                          std::to_string(region.removed_pixels) + " px).";
    finding.box = {region.bbox.x, region.bbox.y, region.bbox.width, region.bbox.height};
    finding.confidence = 0.9;
    found.push_back(std::move(finding));
  }
  return found;
}

// "outlier", "unreadable" and any category not named here fall through to the last label, so a new
// category gets that label unless it is given a line of its own.
const char* output_type(const std::string& category) {
  if (category == "mismatch" || category == "change") return "모순";
  if (category == "missing") return "누락";
  return "이상치";
}

nlohmann::json finding_json(const Finding& finding, cv::Size size, const std::string& created_at) {
  // The box is cut to the page before it becomes a polygon, because padding can push it over the
  // edge: a horizontal dimension line at y 2 with a padding of 4 gives a box starting at y -2.
  nlohmann::json out = {{"id", new_id("fnd_")},
                        {"status", "pending"},
                        {"category", finding.category},
                        {"outputType", output_type(finding.category)},
                        {"severity", finding.severity},
                        {"description", finding.description},
                        {"confidence", finding.confidence},
                        {"region", box_polygon_json(finding.box & cv::Rect({0, 0}, size), size)},
                        {"ruleId", finding.rule_id},
                        {"createdAt", created_at}};
  // The field has two types: the string "unknown", or a boolean for the other two states. Clients
  // have to accept both.
  if (finding.engineer_review == EngineerReview::unknown) out["requiresEngineerReview"] = "unknown";
  else out["requiresEngineerReview"] = finding.engineer_review == EngineerReview::required;
  // Any one of the three parts brings in the evidence object. Summary and sources are then both
  // present, even if empty, while comparison is added only when it has text.
  if (!finding.summary.empty() || !finding.sources.empty() || !finding.comparison.empty()) {
    auto sources = nlohmann::json::array();
    for (const auto& [label, value] : finding.sources) sources.push_back({{"label", label}, {"value", value}});
    out["evidence"] = {{"summary", finding.summary}, {"sources", sources}};
    if (!finding.comparison.empty()) out["evidence"]["comparison"] = finding.comparison;
  }
  if (finding.kds) out["kdsRef"] = {{"clause", finding.kds->standard}, {"version", finding.kds->version}};
  return out;
}

nlohmann::json review(const PageImage& after_image, const std::optional<PageImage>& before_image,
                      const std::optional<TitleCropFields>& crop_fields, cv::Size2d page_size_pt, OcrEngine& engine,
                      const Deadline& deadline) {
  auto crop = decode_title_crop(crop_fields);
  auto after = decode_page(after_image);
  std::optional<cv::Mat> before;
  if (before_image) before = decode_page(*before_image);
  // The reader gets a pointer into the local crop, or null when none was sent. Declaring crop
  // before page keeps it alive for as long as page exists.
  auto page = read_plan_page(engine, after, page_size_pt.width, TextDepth::full, deadline, crop ? &*crop : nullptr);
  auto found = text_findings(page);
  if (before) {
    // Comparing against page.gray, not the decoded image, keeps change boxes on the same pixel
    // grid as the text findings; finding_json is given that size for both.
    auto changed = changes(*before, page.gray);
    found.insert(found.end(), changed.begin(), changed.end());
  }
  auto created_at = now_iso();
  auto findings = nlohmann::json::array();
  for (const auto& finding : found) findings.push_back(finding_json(finding, page.gray.size(), created_at));
  nlohmann::json answer = {{"findings", findings}};
  ask_for_title_crop(answer, page.text, page.gray.size());
  return answer;
}

}  // namespace

Prepare prepare_review() {
  return [](const nlohmann::json& body, const auth::Caller&) {
    // Fields are checked in this order, so the first bad one decides the refusal. Shared pointers
    // let the work be copied without copying image bytes, and keep the images alive until the last
    // copy of the work is gone.
    auto after = std::make_shared<PageImage>(page_image(body, "afterImageBase64"));
    auto before = std::make_shared<std::optional<PageImage>>(optional_page_image(body, "beforeImageBase64"));
    auto crop = std::make_shared<std::optional<TitleCropFields>>(title_crop_fields(body));
    auto page = page_size(body);
    return Prepared{[=](OcrEngine& engine, const Deadline& deadline) { return review(*after, *before, *crop, page, engine, deadline); }};
  };
}

}  // namespace norvane::server::ax
