/*
 * Turns the fields of a JSON body into typed values, or throws an AxError with a sentence for the
 * client. Presence and type are tested before a value is read. optional_page_image underlies both
 * image readers and looks only at the header; decode_page and decode_title_crop turn the kept
 * bytes into pixels later.
 */
#include "ax/request_fields.hpp"

#include <cmath>

#include "ax/errors.hpp"

namespace norvane::server::ax {

namespace {

// Being noreturn, it lets the code after a failed check use the value without a further test.
[[noreturn]] void refuse(const std::string& sentence) { throw AxError(400, sentence); }

bool finite_number(const nlohmann::json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

}  // namespace

// Counts the bytes that do not continue a character (continuation bytes are 10xxxxxx): "가" is EA
// B0 80, and only EA counts.
std::size_t utf8_length(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// A missing or null field is no image; a field that is present but wrong is refused.
std::optional<PageImage> optional_page_image(const nlohmann::json& body, const std::string& field) {
  if (!body.contains(field) || body[field].is_null()) return std::nullopt;
  const auto& value = body[field];
  std::optional<std::string> bytes;
  if (value.is_binary()) {
    // Decoded while the body was read.
    bytes.emplace(value.get_binary().begin(), value.get_binary().end());
  } else {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) refuse(field + " 값은 Base64 이미지여야 합니다.");
    bytes = decode_base64(value.get_ref<const std::string&>());
    if (!bytes) refuse(field + " 값이 올바른 Base64가 아닙니다.");
  }
  // Placed after both branches because binary input can be empty too.
  if (bytes->empty()) refuse(field + " 값은 Base64 이미지여야 합니다.");
  auto header = read_image_header(*bytes);
  if (!header) refuse(field + " 이미지는 JPEG, PNG 또는 WebP여야 합니다.");
  // The size comes from the header, so an oversized image is refused before memory is spent on its
  // pixels.
  if (!within_image_limits(*header))
    throw AxError(413, "이미지가 너무 큽니다 — 한 변 8192 px, 전체 4,000만 화소 이하로 보내 주세요.");
  return PageImage{std::move(*bytes), *header};
}

PageImage page_image(const nlohmann::json& body, const std::string& field) {
  auto image = optional_page_image(body, field);
  if (!image) refuse(field + " 이미지가 없습니다.");
  return std::move(*image);
}

// A file can have a good header and broken data; that shows only here, as an empty matrix.
cv::Mat decode_page(const PageImage& image, const cv::Rect& part) {
  auto gray = decode_gray(image.bytes, image.header, part);
  if (gray.empty()) throw AxError(400, "이미지를 읽을 수 없습니다 — 파일이 손상되었습니다.");
  return gray;
}

// Neither field gives nullopt, one without the other is refused, and both give a crop with its
// region.
std::optional<TitleCropFields> title_crop_fields(const nlohmann::json& body) {
  auto image = optional_page_image(body, "titleBlockImageBase64");
  bool has_region = body.contains("titleBlockRegion") && !body["titleBlockRegion"].is_null();
  if (!image && !has_region) return std::nullopt;
  const std::string sentence = "titleBlockImageBase64와 titleBlockRegion {x, y, width, height}(0과 1 사이)은 함께 보내야 합니다.";
  if (!image || !has_region || !body["titleBlockRegion"].is_object()) refuse(sentence);
  const auto& region = body["titleBlockRegion"];
  for (const char* key : {"x", "y", "width", "height"})
    if (!region.contains(key) || !finite_number(region[key])) refuse(sentence);
  cv::Rect2d box(region["x"].get<double>(), region["y"].get<double>(), region["width"].get<double>(), region["height"].get<double>());
  // The far edges may pass 1 by 1e-9, which allows for rounding when a fraction and a size that
  // should reach the edge are added.
  if (box.x < 0 || box.y < 0 || !(box.width > 0) || !(box.height > 0) || box.x + box.width > 1 + 1e-9 || box.y + box.height > 1 + 1e-9)
    refuse(sentence);
  return TitleCropFields{std::move(*image), box};
}

std::optional<TitleBlockCrop> decode_title_crop(const std::optional<TitleCropFields>& fields) {
  if (!fields) return std::nullopt;
  return TitleBlockCrop{decode_page(fields->image), fields->region};
}

cv::Size2d page_size(const nlohmann::json& body) {
  const std::string sentence = "pageSizePt의 width와 height는 0보다 큰 수여야 합니다.";
  if (!body.contains("pageSizePt") || !body["pageSizePt"].is_object()) refuse(sentence);
  const auto& size = body["pageSizePt"];
  if (!size.contains("width") || !size.contains("height") || !finite_number(size["width"]) || !finite_number(size["height"]))
    refuse(sentence);
  double width = size["width"].get<double>(), height = size["height"].get<double>();
  if (!(width > 0) || !(height > 0)) refuse(sentence);
  return {width, height};
}

// Points on the page's edge, at exactly 0 or 1, are accepted. One bad point refuses the whole
// polygon rather than being dropped.
std::vector<cv::Point2d> normalised_polygon(const nlohmann::json& body, const std::string& field) {
  const std::string sentence = field + " 값은 0과 1 사이 좌표 {x, y} 세 개 이상이어야 합니다.";
  if (!body.contains(field) || !body[field].is_array() || body[field].size() < 3) refuse(sentence);
  std::vector<cv::Point2d> points;
  for (const auto& point : body[field]) {
    if (!point.is_object() || !point.contains("x") || !point.contains("y") || !finite_number(point["x"]) ||
        !finite_number(point["y"]))
      refuse(sentence);
    double x = point["x"].get<double>(), y = point["y"].get<double>();
    if (x < 0 || x > 1 || y < 0 || y > 1) refuse(sentence);
    points.push_back({x, y});
  }
  return points;
}

// Missing or null means no calibration; zero or a negative number is an error, not a missing
// value.
std::optional<double> points_per_mm(const nlohmann::json& body) {
  if (!body.contains("pdfPointsPerMm") || body["pdfPointsPerMm"].is_null()) return std::nullopt;
  const auto& value = body["pdfPointsPerMm"];
  if (!finite_number(value) || !(value.get<double>() > 0)) refuse("pdfPointsPerMm는 0보다 큰 수여야 합니다.");
  return value.get<double>();
}

// Text of nothing but spaces, tabs or line breaks is refused, but a good question is returned
// untrimmed. The limit counts characters, so Hangul is not charged three times for its bytes.
std::string question_text(const nlohmann::json& body) {
  if (!body.contains("question") || !body["question"].is_string()) refuse("질문(question)이 없습니다.");
  const auto& text = body["question"].get_ref<const std::string&>();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) refuse("질문(question)이 비어 있습니다.");
  if (utf8_length(text) > kMaxQuestionCharacters) refuse("질문은 2,000자 이하로 보내 주세요.");
  return text;
}

}  // namespace norvane::server::ax
