// "measure" and "analyze": areas of rooms and of the building outline.
#include <cmath>
#include <memory>

#include "ax/endpoint.hpp"
#include "ax/errors.hpp"
#include "ax/plan_reading.hpp"
#include "ax/request_fields.hpp"

namespace norvane::server::ax {

namespace {

// Used when the page text gives no thickness; analyze then marks the evidence with 기본값.
constexpr double kDefaultThicknessM = 0.24;
const char* const kNoScale = "축척을 읽을 수 없습니다 — 축척 도구로 먼저 설정하세요.";

// Says in the answer what the area rests on. A 치수 basis must come with at least two entries in
// dimensions_used, as both are read unchecked.
std::string basis_text(const AreaReading& area, std::optional<double> calibrated) {
  if (area.basis == "치수") return "치수 " + area.dimensions_used[0] + " × " + area.dimensions_used[1];
  // The product is paper millimetres per real millimetre, so 0.01 is shown as 1:100.
  if (area.basis == "보정" && calibrated)
    return "보정 축척 1:" + std::to_string(std::lround(1 / (*calibrated * kMmPerPoint)));
  return area.basis;
}

// The mean of the corners, not the centre of the area, so for an L-shaped room it can lie outside
// the polygon. An empty polygon gives (0, 0).
nlohmann::json centroid_json(const std::vector<cv::Point2d>& polygon) {
  cv::Point2d sum{0, 0};
  for (const auto& p : polygon) sum += p;
  if (!polygon.empty()) sum *= 1.0 / static_cast<double>(polygon.size());
  return points_json({sum});
}

// Stands in for a room when none is found. The corners are the last pixels inside, so a rectangle
// at x 5 and 10 wide runs from 5 to 14, while the area still counts all 10 columns.
Enclosure rectangle_region(const cv::Rect& rect) {
  return {-1, rect, static_cast<double>(rect.area()),
          {rect.tl(), {rect.x + rect.width - 1, rect.y}, {rect.x + rect.width - 1, rect.y + rect.height - 1}, {rect.x, rect.y + rect.height - 1}}};
}

// Box and polygon have to move together; the area is unaffected by a shift.
Enclosure shifted(Enclosure region, cv::Point by) {
  region.box += by;
  for (auto& p : region.polygon) p += by;
  return region;
}

// Measures the room around the dragged rectangle, or the rectangle itself when no room is found.
// Two pixel frames are in play: the page's, used for rect, target and the answer, and that of the
// cut-out around the rectangle, used for local and found.
nlohmann::json measure(const PageImage& image, const std::optional<TitleCropFields>& crop_fields, const std::vector<cv::Point2d>& region,
                       cv::Size2d page, std::optional<double> calibrated, const std::optional<std::string>& prompt,
                       OcrEngine& engine, const Deadline& deadline) {
  // Calibrated, nothing is read but the rooms around the rectangle: of a page within the working
  // size, only that part is decoded.
  const bool whole_page = !calibrated || std::max(image.header.width, image.header.height) > kMaxWorkingSide;
  // Empty when only a part is decoded. That happens only with a calibration, and the page readings
  // below that need gray run only without one.
  cv::Mat gray = whole_page ? working_image(decode_page(image)) : cv::Mat();
  cv::Size size = whole_page ? gray.size() : cv::Size(image.header.width, image.header.height);
  // The bounds start inside out, so the first point with coordinates from 0 to 1 already sets
  // them.
  double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  for (const auto& p : region) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  // Rounds outwards to keep partly covered pixels: on a page 1000 wide, 0.1004 to 0.2001 becomes
  // columns 100 to 201.
  cv::Rect rect(cv::Point(static_cast<int>(x0 * size.width), static_cast<int>(y0 * size.height)),
                cv::Point(static_cast<int>(std::ceil(x1 * size.width)), static_cast<int>(std::ceil(y1 * size.height))));
  rect &= cv::Rect({0, 0}, size);
  // Rooms are looked for around the dragged rectangle only, half its size on each side.
  cv::Rect around(rect.x - rect.width / 2 - 8, rect.y - rect.height / 2 - 8, rect.width * 2 + 16, rect.height * 2 + 16);
  // A rectangle 100 wide at x 300 looks from 242 to 458 before clipping. An empty one still leaves
  // a few pixels here, so the cut below is valid before the emptiness check is reached.
  around &= cv::Rect({0, 0}, size);
  cv::Mat surroundings = whole_page ? gray(around) : decode_page(image, around);
  auto crop = decode_title_crop(crop_fields);
  // Reached when the region lies off the page or has no width or height in pixels.
  if (rect.area() == 0) throw AxError(400, "regionPolygon 영역이 비어 있습니다.");

  // The scale, when no calibration came, is read from the whole page (title block first).
  PlanReading reading;
  // Turns pixels into page points: a page 842 points wide on 1684 pixels gives 0.5. The text and
  // scale of the reading stay empty on this path.
  if (calibrated) {
    reading.points_per_px = page.width / size.width;
  } else {
    reading = read_plan_page(engine, gray, page.width, TextDepth::title_block, deadline, crop ? &*crop : nullptr);
    // The deeper reading runs only when the title block gave no scale. It replaces the first one
    // entirely and draws on the same deadline.
    if (!reading.scale) reading = read_plan_page(engine, gray, page.width, TextDepth::horizontal, deadline, crop ? &*crop : nullptr);
  }
  auto local = read_plan(surroundings, PlanPart{size});
  if (calibrated) reading.plan = local;
  // The rectangle goes into the cut-out's frame and the result comes back: with the cut-out at x
  // 242, a rectangle at 300 is searched for at 58, and shifted adds the 242 again.
  auto found = enclosure_filling(local, rect - around.tl(), 0.3);
  Enclosure target = found ? shifted(*found, around.tl()) : rectangle_region(rect);
  auto area = area_of(reading, target, calibrated);
  // An empty basis means there was nothing to turn pixels into metres with, so no area is
  // answered.
  if (area.basis.empty()) {
    // Where the title block was too small to read here, the refusal asks for it.
    nlohmann::json details = nlohmann::json::object();
    ask_for_title_crop(details, reading.text, size);
    throw AxError(422, kNoScale, 0, details);
  }
  // The bare rectangle is only what the user dragged, so its confidence is capped at 0.3 however
  // good the scale is.
  double confidence = found ? area.confidence : std::min(0.3, area.confidence);
  auto polygon = normalised(target.polygon, size);
  std::string label = found ? label_inside(reading, target).value_or("영역") : "선택 영역";
  double sqm = std::round(area.sqm * 100) / 100;

  nlohmann::json suggestion = {
      {"id", new_id("sug_")},
      {"status", "pending"},
      {"confidence", std::round(confidence * 100) / 100},
      {"result",
       {{"value", sqm}, {"unit", "m²"}, {"valueInSqm", sqm}, {"displayText", fixed(sqm, 2) + " ㎡ (" + basis_text(area, calibrated) + ")"}}},
      {"evidence", {{"label", label}, {"polygon", points_json(polygon)}, {"points", centroid_json(polygon)}}},
  };
  // Only echoed back; the prompt has no influence on the measurement.
  if (prompt) suggestion["prompt"] = *prompt;
  nlohmann::json answer = {{"suggestion", suggestion}};
  ask_for_title_crop(answer, reading.text, size);
  return answer;
}

// Reads the whole page at full depth even when calibrated, lists the rooms, then takes the
// building outline as the primary region for the slab volume.
nlohmann::json analyze(const PageImage& image, const std::optional<TitleCropFields>& crop_fields, cv::Size2d page,
                       std::optional<double> calibrated, OcrEngine& engine, const Deadline& deadline) {
  auto crop = decode_title_crop(crop_fields);
  auto reading = read_plan_page(engine, decode_page(image), page.width, TextDepth::full, deadline, crop ? &*crop : nullptr);
  // Polygons are in pixels of the image that was read, which may differ from the uploaded size, so
  // they are normalised by this one.
  cv::Size size = reading.gray.size();
  auto region_json = [&](const std::string& id, const std::string& label, const Enclosure& region, const AreaReading& area) {
    return nlohmann::json{{"id", id},
                          {"label", label},
                          {"polygon", points_json(normalised(region.polygon, size))},
                          {"areaSqm", std::round(area.sqm * 100) / 100},
                          {"confidence", std::round(area.confidence * 100) / 100},
                          {"dimensionsUsed", area.dimensions_used}};
  };
  auto regions = nlohmann::json::array();
  // Numbers both the id and the fallback label, so an unlabelled third room is r3 and 영역 3.
  int n = 0;
  for (const auto& room : rooms_on(reading, calibrated)) {
    ++n;
    auto area = area_of(reading, room, calibrated);
    regions.push_back(region_json("r" + std::to_string(n), label_inside(reading, room).value_or("영역 " + std::to_string(n)), room, area));
  }

  // Kept as an optional beside thickness so that the evidence can tell a written value from the
  // default.
  auto written = written_thickness(reading.text);
  double thickness = written.value_or(kDefaultThicknessM);
  // The answer when no outline is found: a null regionId and zero amounts, but still the
  // thickness.
  nlohmann::json primary = {{"regionId", nullptr}, {"areaSqm", 0}, {"volumeM3", 0}, {"thicknessM", thickness},
                            {"confidence", 0}, {"evidence", "건물 외곽을 찾지 못했습니다"}};
  if (auto outline = building_outline(reading.plan)) {
    auto area = area_of(reading, *outline, calibrated);
    regions.push_back(region_json("outline", "바닥판 슬래브", *outline, area));
    double sqm = std::round(area.sqm * 100) / 100;
    std::string evidence = area.basis.empty()
                               ? "건물 외곽 — 축척을 읽지 못해 면적을 계산하지 못했습니다"
                               : "건물 외곽 — " + basis_text(area, calibrated) + " 기준 면적 " + fixed(sqm, 1) + "㎡, 두께 " +
                                     fixed(thickness, 2) + " m" + (written ? "" : " (기본값)");
    // The volume uses the rounded area, so it can be recomputed from the answer: 120.5 m² at 0.24
    // m gives 28.92 m³. regionId refers to the outline entry just added to regions.
    primary = {{"regionId", "outline"},
               {"areaSqm", sqm},
               {"volumeM3", std::round(sqm * thickness * 1000) / 1000},
               {"thicknessM", thickness},
               {"confidence", std::round(area.confidence * 100) / 100},
               {"evidence", evidence}};
  }
  // The scale is the one read from the page, even where a calibration decided the areas; without
  // one it is empty with confidence 0.
  nlohmann::json answer = {{"analysis",
                            {{"scale", reading.scale ? reading.scale->text : ""},
                             {"scaleConfidence", reading.scale ? std::round(reading.scale->confidence * 100) / 100 : 0.0},
                             {"regions", regions},
                             {"primary", primary}}}};
  ask_for_title_crop(answer, reading.text, size);
  return answer;
}

}  // namespace

// The fields are read in the request, so a bad body is refused before anything is queued. The work
// captures by value because body is gone when it runs, and shared pointers keep copies of the
// std::function from copying the image. No budget is set, so the configured one applies.
Prepare prepare_measure() {
  return [](const nlohmann::json& body, const auth::Caller&) {
    auto image = std::make_shared<PageImage>(page_image(body, "pageImageBase64"));
    auto crop = std::make_shared<std::optional<TitleCropFields>>(title_crop_fields(body));
    auto region = normalised_polygon(body, "regionPolygon");
    auto page = page_size(body);
    auto calibrated = points_per_mm(body);
    std::optional<std::string> prompt;
    // A prompt that is not a string is ignored, not refused.
    if (body.contains("userPrompt") && body["userPrompt"].is_string()) prompt = body["userPrompt"].get<std::string>();
    return Prepared{[=](OcrEngine& engine, const Deadline& deadline) {
      return measure(*image, *crop, region, page, calibrated, prompt, engine, deadline);
    }};
  };
}

Prepare prepare_analyze() {
  return [](const nlohmann::json& body, const auth::Caller&) {
    auto image = std::make_shared<PageImage>(page_image(body, "pageImageBase64"));
    auto crop = std::make_shared<std::optional<TitleCropFields>>(title_crop_fields(body));
    auto page = page_size(body);
    auto calibrated = points_per_mm(body);
    return Prepared{[=](OcrEngine& engine, const Deadline& deadline) { return analyze(*image, *crop, page, calibrated, engine, deadline); }};
  };
}

}  // namespace norvane::server::ax
