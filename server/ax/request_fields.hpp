#pragma once
// The fields of AI requests, checked before any work is queued: a refusal names the field.
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ax/image_input.hpp"
#include "ax/page_text.hpp"

namespace norvane::server::ax {

inline constexpr std::size_t kMaxQuestionCharacters = 2000;

struct PageImage {
  std::string bytes;
  ImageHeader header;
};

// The Base64 image under field (400 when absent, not Base64 or not JPEG, PNG or WebP;
// 413 when its header declares more than the image limits).
PageImage page_image(const nlohmann::json& body, const std::string& field);
std::optional<PageImage> optional_page_image(const nlohmann::json& body, const std::string& field);

// The decoded image in grey, or the part of it given; 400 when its data is corrupt.
cv::Mat decode_page(const PageImage& image, const cv::Rect& part = {});

// titleBlockImageBase64 with titleBlockRegion {x, y, width, height}: the title block as the
// client rendered it and the part of the page it shows (fractions 0..1). Neither is required;
// one without the other is refused.
struct TitleCropFields {
  PageImage image;
  cv::Rect2d region;
};
std::optional<TitleCropFields> title_crop_fields(const nlohmann::json& body);
std::optional<TitleBlockCrop> decode_title_crop(const std::optional<TitleCropFields>& fields);

// pageSizePt {width, height}: finite and positive.
cv::Size2d page_size(const nlohmann::json& body);

// At least three {x, y} points, each finite and within 0..1.
std::vector<cv::Point2d> normalised_polygon(const nlohmann::json& body, const std::string& field);

// pdfPointsPerMm when sent: finite and positive.
std::optional<double> points_per_mm(const nlohmann::json& body);

// A non-blank text of at most 2,000 characters.
std::string question_text(const nlohmann::json& body);

std::size_t utf8_length(const std::string& text);

}  // namespace norvane::server::ax
