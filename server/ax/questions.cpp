// "qa": questions a plan answers by itself — scale, areas, counts, places and the title block.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "ax/endpoint.hpp"
#include "ax/errors.hpp"
#include "ax/outside_model.hpp"
#include "ax/plan_reading.hpp"
#include "ax/request_fields.hpp"
#include "ax/text_keys.hpp"

namespace norvane::server::ax {

namespace {

// The value picks the answer function in ask(); other goes to the outside model, or gets the fixed
// kNeedsModel sentence when there is none.
enum class Intent { title_block, scale, count, location, area, other };

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of UTF-8 Hangul can be where char is signed.
std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool has_any(const std::string& text, std::initializer_list<std::string_view> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view key) { return text.find(key) != std::string::npos; });
}

// The groups are tried in order and the first hit wins, so the order settles mixed questions: "거실
// 면적은 어디" is a location, since "어디" is tested before "면적". Keys match as substrings and are lower
// case, so the caller must lower the question first.
Intent intent_of(const std::string& question) {
  if (has_any(question, {"도면명", "도면번호", "도면 번호", "표제", "drawing title", "drawing number", "drawing no", "title block", "sheet number"}))
    return Intent::title_block;
  if (has_any(question, {"축척", "스케일", "scale"})) return Intent::scale;
  if (has_any(question, {"몇 개", "몇개", "how many", "개수", "갯수", "count"})) return Intent::count;
  if (has_any(question, {"어디", "where", "위치"})) return Intent::location;
  if (has_any(question, {"면적", "넓이", "area", "평수", "㎡"})) return Intent::area;
  return Intent::other;
}

// The thing asked about: the first word that is neither a question word nor a filler,
// with its Korean particle taken off ("화장실은" → "화장실").
std::string subject_of(const std::string& question) {
  // The array sizes are written out by hand: one entry too many does not compile, and one too few
  // leaves an empty string_view at the end. Change the number together with the list.
  static const std::array<std::string_view, 40> fillers = {
      "어디", "어디에", "어디야", "어디있어", "위치", "위치는", "몇", "개", "개야", "개인가요", "있어", "있어?", "있나요", "있니",
      "있습니까", "있는지", "인가요", "입니까", "알려줘", "알려주세요", "보여줘", "면적", "면적은", "넓이", "넓이는", "개수",
      "where", "is", "are", "the", "how", "many", "what", "of", "in", "on", "a", "an", "area", "there"};
  // The first match is taken off, so "으로" has to stand before "로": "방으로" becomes "방", not "방으".
  static const std::array<std::string_view, 14> particles = {"에서", "으로", "은", "는", "이", "가", "을", "를", "의", "에", "로", "와", "과", "도"};
  std::string word;
  std::vector<std::string> words;
  // The added space ends the last word, which would otherwise never reach the list.
  for (char c : question + " ") {
    if (c == ' ' || c == '?' || c == '.' || c == ',' || c == '!') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // A copy, because the particle is cut from it in place.
  for (auto candidate : words) {
    if (std::find(fillers.begin(), fillers.end(), candidate) != fillers.end()) continue;
    for (auto particle : particles)
      if (candidate.size() > particle.size() && candidate.ends_with(particle)) {
        candidate.resize(candidate.size() - particle.size());
        break;
      }
    // Checked again because the cut can uncover a filler: "위치를" is not in the list, but "위치" is.
    if (std::find(fillers.begin(), fillers.end(), candidate) != fillers.end()) continue;
    return candidate;
  }
  // Empty means nothing was named. answer_area then takes all rooms, answer_count counts rooms,
  // and words_matching finds nothing.
  return {};
}

// Pixels are divided by the image size, so the centre is a fraction of the page. points_json gives
// a list, from which the single point is taken.
nlohmann::json location_of(const Word& word, cv::Size size) {
  cv::Point2d centre((word.box.x + word.box.width / 2.0) / size.width, (word.box.y + word.box.height / 2.0) / size.height);
  return {{"point", points_json({centre})[0]}, {"region", box_polygon_json(word.box, size)}, {"label", word.text}};
}

// The locations start as an array so that a reply without places is sent as [] and not as null.
struct Reply {
  std::string text;
  double confidence;
  nlohmann::json locations = nlohmann::json::array();
};

// Drawing numbers begin with their discipline's letter ("A-101", "S-201"); the reader gives the
// look-alike digits for the two commonest ("4-101", "5-201").
std::string discipline_letter_restored(std::string number) {
  // Only a single character before the dash, with a digit after it, is touched: "4-101" becomes
  // "A-101", while "14-101" and "4-B1" stay. The size test guards the reads at 1 and 2.
  if (number.size() >= 3 && number[1] == '-' && std::isdigit(static_cast<unsigned char>(number[2]))) {
    if (number[0] == '4') number[0] = 'A';
    if (number[0] == '5') number[0] = 'S';
  }
  return number;
}

// Confidence is 0.8 with both fields, 0.5 with one (the other is shown as not read) and 0.2 with
// neither.
Reply answer_title_block(const PlanReading& page) {
  auto title = title_field(page.text, kTitleKeys);
  auto number = title_field(page.text, kNumberKeys);
  if (number) number = discipline_letter_restored(*number);
  if (!title && !number) return {"표제란에서 도면명과 도면번호를 읽지 못했습니다.", 0.2};
  return {"도면명: " + title.value_or("(읽지 못함)") + ", 도면번호: " + number.value_or("(읽지 못함)"), title && number ? 0.8 : 0.5};
}

Reply answer_scale(const PlanReading& page) {
  if (!page.scale) return {"도면에서 축척을 읽지 못했습니다. 축척 도구로 직접 설정해 주세요.", 0};
  std::string source = page.written_scale ? "표제란의 축척 표기" : "치수선과 치수 글자";
  return {"축척은 " + page.scale->text + "입니다 (" + source + " 기준).", page.scale->confidence};
}

struct Room {
  Enclosure region;
  std::string label;
};

// Unnamed regions are numbered by their place in the largest-first list, not among the unnamed: if
// only the third has no name, it is "영역 3". No calibration is passed, as a question's request
// carries none.
std::vector<Room> rooms_of(const PlanReading& page) {
  std::vector<Room> rooms;
  int n = 0;
  for (auto& region : rooms_on(page, std::nullopt)) {
    ++n;
    // The label has to be found before the region is moved into the list on the next line.
    auto label = label_inside(page, region).value_or("영역 " + std::to_string(n));
    rooms.push_back({std::move(region), std::move(label)});
  }
  return rooms;
}

// The point is the centre of the bounding box, so for an L-shaped room it can lie outside the
// outline given as the region.
nlohmann::json room_location(const Room& room, cv::Size size) {
  auto polygon = normalised(room.region.polygon, size);
  cv::Point2d centre((room.region.box.x + room.region.box.width / 2.0) / size.width,
                     (room.region.box.y + room.region.box.height / 2.0) / size.height);
  return {{"point", points_json({centre})[0]}, {"region", points_json(polygon)}, {"label", room.label}};
}

// Adds up each room whose label contains the subject, or all rooms when there is none. The total
// is summed before rounding, so it can differ from the printed parts: 10.04 and 10.04 are listed
// as 10.0 each but total 20.1.
Reply answer_area(const PlanReading& page, const std::string& subject) {
  if (!page.scale) return {"축척을 읽지 못해 면적을 계산할 수 없습니다. 축척 도구로 먼저 설정해 주세요.", 0};
  Reply reply{"", 0};
  double total = 0;
  std::string listed;
  for (const auto& room : rooms_of(page)) {
    if (!subject.empty() && room.label.find(subject) == std::string::npos) continue;
    auto area = area_of(page, room.region, std::nullopt);
    total += area.sqm;
    listed += (listed.empty() ? "" : ", ") + room.label + " " + fixed(area.sqm, 1) + "㎡";
    // The reply takes the confidence of its best-measured room, not an average.
    reply.confidence = std::max(reply.confidence, area.confidence);
    reply.locations.push_back(room_location(room, page.gray.size()));
  }
  if (reply.locations.empty())
    return {subject.empty() ? "면적을 잴 수 있는 실을 찾지 못했습니다." : "도면에서 '" + subject + "'을(를) 찾지 못했습니다.", 0.2};
  reply.text = listed + " (합계 " + fixed(total, 1) + "㎡, " + page.scale->text + " 기준)";
  return reply;
}

// The pointers lead into page.text.words, so they hold only while the page lives and its words are
// unchanged.
std::vector<const Word*> words_matching(const PlanReading& page, const std::string& subject) {
  std::vector<const Word*> found;
  // Without this, an empty subject would match every word, since find("") succeeds on any text.
  if (subject.empty()) return found;
  auto wanted = lower_ascii(subject);
  for (const auto& word : page.text.words)
    if (lower_ascii(word.text).find(wanted) != std::string::npos) found.push_back(&word);
  return found;
}

// Two kinds of count: for "방", "실" or a word starting with "room", the closed regions; for
// anything else, the page words that contain the subject. "안방" is therefore counted as text. A
// word that holds the subject twice counts once.
Reply answer_count(const PlanReading& page, const std::string& subject) {
  if (subject.empty() || subject == "방" || subject == "실" || lower_ascii(subject).starts_with("room")) {
    auto rooms = rooms_of(page);
    Reply reply{"도면에서 닫힌 실 " + std::to_string(rooms.size()) + "개를 찾았습니다.", rooms.empty() ? 0.3 : 0.6};
    for (const auto& room : rooms) reply.locations.push_back(room_location(room, page.gray.size()));
    return reply;
  }
  auto found = words_matching(page, subject);
  Reply reply{"'" + subject + "' 표기가 " + std::to_string(found.size()) + "개 있습니다.", found.empty() ? 0.3 : 0.7};
  for (const auto* word : found) reply.locations.push_back(location_of(*word, page.gray.size()));
  return reply;
}

// Uses the same text search as answer_count, so it finds written names, not drawn shapes.
Reply answer_location(const PlanReading& page, const std::string& subject) {
  auto found = words_matching(page, subject);
  if (found.empty()) return {"도면에서 '" + subject + "'을(를) 찾지 못했습니다.", 0.2};
  Reply reply{"'" + subject + "'은(는) 도면에 " + std::to_string(found.size()) + "곳 있습니다. 표시된 위치를 확인하세요.", 0.7};
  for (const auto* word : found) reply.locations.push_back(location_of(*word, page.gray.size()));
  return reply;
}

const char* const kNeedsModel =
    "이 질문에는 언어 모델이 필요합니다. 이 서버는 모델 없이 도면을 읽으며 다음을 물어볼 수 있습니다: 축척, 면적(예: 거실 면적), "
    "개수(예: 방이 몇 개), 위치(예: 화장실은 어디), 표제란(도면명, 도면번호).";

// What an outside model gets to answer from: the page's texts, scale and rooms, never its image.
nlohmann::json model_context(const std::string& question, const PlanReading& page) {
  // Lines are sent rather than single words, and areas are rounded to two decimals (12.3456
  // becomes 12.35). A missing scale is sent as an empty string.
  auto words = nlohmann::json::array();
  for (const auto& line : page.text.lines) words.push_back(line.text);
  auto regions = nlohmann::json::array();
  for (const auto& room : rooms_of(page))
    regions.push_back({{"label", room.label}, {"areaSqm", std::round(area_of(page, room.region, std::nullopt).sqm * 100) / 100}});
  return {{"question", question}, {"words", words}, {"scale", page.scale ? page.scale->text : ""}, {"regions", regions}};
}

// Every question but one for the model alone reads the page as the other endpoints do, the
// title block from its crop when the client sent one, and asks for that crop where it is small.
nlohmann::json ask(const PageImage& image, const std::optional<TitleCropFields>& crop_fields, const std::string& question,
                   cv::Size2d page_size_pt, const std::optional<OutsideModel>& model, OcrEngine& engine, const Deadline& deadline) {
  auto intent = intent_of(lower_ascii(question));
  Reply reply{kNeedsModel, 0};
  std::optional<PlanReading> page;
  // Reading the page is skipped when nothing would use it: no known intent and no model. The later
  // uses of *page depend on this same condition.
  if (intent != Intent::other || model) {
    // The crop is passed on by pointer, so it must stay in this scope until the read returns.
    auto crop = decode_title_crop(crop_fields);
    page = read_plan_page(engine, decode_page(image), page_size_pt.width, TextDepth::horizontal, deadline, crop ? &*crop : nullptr);
  }
  // The model is asked only when no keyword matched. If it gives no answer, the reply stays at
  // kNeedsModel with confidence 0.
  if (intent == Intent::other && model) {
    if (auto answer = ask_outside_model(*model, model_context(question, *page))) reply = {answer->answer, answer->confidence};
  }
  if (intent != Intent::other) {
    auto subject = subject_of(question);
    switch (intent) {
      case Intent::title_block: reply = answer_title_block(*page); break;
      case Intent::scale: reply = answer_scale(*page); break;
      case Intent::count: reply = answer_count(*page, subject); break;
      case Intent::location: reply = answer_location(*page, subject); break;
      case Intent::area: reply = answer_area(*page, subject); break;
      case Intent::other: break;
    }
  }
  nlohmann::json answer = {{"answer",
                            {{"id", new_id("qa_")},
                             {"question", question},
                             {"answer", reply.text},
                             {"confidence", std::round(reply.confidence * 100) / 100},
                             {"locations", reply.locations},
                             {"createdAt", now_iso()}}}};
  // The page is empty when the read was skipped, and then there is no text to judge the title
  // block by.
  if (page) ask_for_title_crop(answer, page->text, page->gray.size());
  return answer;
}

}  // namespace

// The body is checked here, before the job exists, so a bad request fails without using the OCR
// engine. Only image headers have been read by then; pixels are decoded inside the job. The images
// sit behind shared pointers so that copying the job does not copy their bytes.
Prepare prepare_question(std::optional<OutsideModel> model) {
  return [model](const nlohmann::json& body, const auth::Caller&) {
    auto image = std::make_shared<PageImage>(page_image(body, "pageImageBase64"));
    auto crop = std::make_shared<std::optional<TitleCropFields>>(title_crop_fields(body));
    auto question = question_text(body);
    auto page = page_size(body);
    return Prepared{[=](OcrEngine& engine, const Deadline& deadline) { return ask(*image, *crop, question, page, model, engine, deadline); }};
  };
}

}  // namespace norvane::server::ax
