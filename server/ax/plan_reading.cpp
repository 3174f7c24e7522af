/*
 * Turns a page image into measured facts about a plan: its scale, dimensions, rooms, their areas
 * and labels. read_plan_page fills a PlanReading in a fixed order, since geometry guides the text
 * reading, and text and geometry together give the dimension pairs and the scale. rooms_on,
 * area_of and label_inside then only read that result. Boxes, spans and polygons are in pixels of
 * page.gray, and points_per_px ties them to lengths on paper. A caller's calibration goes before
 * the page's own scale.
 */
#include "ax/plan_reading.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ax/masks.hpp"

namespace norvane::server::ax {

namespace {

// U+AC00..U+D7A3: EA B0 80 .. ED 9E A3 in UTF-8.
bool hangul_at(const std::string& text, std::size_t i) {
  if (i + 2 >= text.size()) return false;
  auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
  return (a == 0xEA && b >= 0xB0) || (a > 0xEA && a < 0xED) || (a == 0xED && b <= 0x9E);
}

// Steps over three bytes for a syllable and one otherwise, so "거실1", seven bytes long, counts 2.
int hangul_count(const std::string& text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (hangul_at(text, i)) ++count, i += 2;
  return count;
}

bool centre_inside(const Word& word, const Enclosure& region) {
  cv::Point2f centre(static_cast<float>(word.box.x + word.box.width / 2.0), static_cast<float>(word.box.y + word.box.height / 2.0));
  // Without a distance the test gives 1, 0 or -1; 0 is a centre on the outline, which counts as
  // inside.
  return cv::pointPolygonTest(region.polygon, centre, false) >= 0;
}

// Text marks (digits, commas) whose centres fall in each word's box: a word read with fewer
// characters than it covers lost some ("4,000" read as "400") and gives no dimension.
std::vector<Word> whole_words(const std::vector<Word>& words, const cv::Mat& text_marks) {
  cv::Mat labels, stats, centroids;
  int count = connected_components(text_marks, labels, stats, 8, &centroids);
  std::vector<Word> whole;
  for (const auto& word : words) {
    cv::Rect box(word.box.x - 1, word.box.y - 1, word.box.width + 2, word.box.height + 2);
    int marks = 0;
    for (int i = 1; i < count; ++i)
      marks += box.contains(cv::Point(static_cast<int>(centroids.at<double>(i, 0)), static_cast<int>(centroids.at<double>(i, 1))));
    // Bytes stand for characters here, which holds because the caller passes only words of digits,
    // commas and points. Fewer marks than characters is fine, as neighbouring digits may touch and
    // form one mark.
    if (marks <= static_cast<int>(word.text.size())) whole.push_back(word);
  }
  return whole;
}

// Whether a rule runs down the whole row somewhere between two boxes: a cell's wall.
bool rule_between(const cv::Mat& ink, const cv::Rect& left, const cv::Rect& right) {
  // The rows run from the higher box's top to the lower box's bottom, cut to the image. A column
  // is a rule when nine tenths of them are dark, 18 of 20 for instance, so small breaks do not
  // hide it. Boxes that touch or overlap leave no column to test and give false.
  int top = std::max(0, std::min(left.y, right.y)), bottom = std::min(ink.rows, std::max(left.br().y, right.br().y));
  for (int x = std::max(0, left.br().x); x < std::min(ink.cols, right.x); ++x) {
    int dark = 0;
    for (int y = top; y < bottom; ++y) dark += ink.at<std::uint8_t>(y, x) != 0;
    if (bottom > top && dark * 10 >= (bottom - top) * 9) return true;
  }
  return false;
}

// A figure read without its separator counts only with its label in the same cell: from the
// word that completes the scale back to the label's word, no rule stands between the words.
bool label_shares_cell(const TextLine& line, const std::vector<Word>& words, const cv::Mat& ink) {
  std::vector<const Word*> row;
  for (const auto& word : words)
    if (!word.vertical && (word.box & line.box) == word.box) row.push_back(&word);
  std::sort(row.begin(), row.end(), [](const Word* a, const Word* b) { return a->box.x < b->box.x; });
  auto joined = [&](std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i <= to; ++i) text += (i > from ? " " : "") + row[i]->text;
    return text;
  };
  // Finds the shortest run from the row's start that parses as a scale, then the shortest tail of
  // it that still does. If words 0 to 2 are the first to parse and 1 to 2 suffice, only the gap
  // between 1 and 2 is searched for a rule. The walk back ends at word 0 at the latest, since that
  // run has just parsed.
  for (std::size_t last = 0; last < row.size(); ++last) {
    if (!parse_scale_text(joined(0, last))) continue;
    std::size_t first = last;
    while (!parse_scale_text(joined(first, last))) --first;
    for (std::size_t i = first; i < last; ++i)
      if (rule_between(ink, row[i]->box, row[i + 1]->box)) return false;
    return true;
  }
  return false;
}

// The scale written on the page, a named one first. A bare ratio is named by a label in the
// cell to its left on the same row ("축척" | "1:100"), as title blocks with two cells write it;
// in the title block's corner it is the scale even where that label was not made out.
std::optional<WrittenScale> written_scale_of(const PageText& text, const PlanGeometry& plan) {
  const auto& lines = text.lines;
  cv::Rect title = title_block_area(plan);
  std::optional<WrittenScale> found;
  for (const auto& line : lines) {
    auto scale = parse_scale_text(line.text);
    // The lost separator is judged before the title block can name the scale, so lying in that
    // corner does not rescue a figure cut off from its label.
    if (!scale || (scale->separator_lost && !label_shares_cell(line, text.words, plan.ink))) continue;
    scale->named = scale->named || (line.box & title) == line.box;
    for (const auto& label : lines)
      if (!scale->named && &label != &line && same_row(label, line) && label.box.x + label.box.width <= line.box.x)
        scale->named = parse_scale_text(label.text + " " + line.text).value_or(WrittenScale{}).named;
    // The first scale found stays unless it is unnamed and a later one is named: a bare 1:50
    // followed by a named 1:100 gives 1:100.
    if (!found || (scale->named && !found->named)) found = scale;
  }
  return found;
}

}  // namespace

// Reads a word as a length in millimetres, or refuses it whole. "10,800" closes a group of two at
// the comma and ends on a group of three, giving 10800; "12.5" ends on a group of one and is
// refused, as is a word that mixes commas and points.
std::optional<double> dimension_value(const std::string& word) {
  // Digits, or groups of three after a first group of one to three. Small commas read as
  // points ("10.800") are the same groups, so a point is taken as one where it groups.
  std::string digits;
  std::size_t group = 0;
  char separator = 0;
  for (char c : word) {
    if (c >= '0' && c <= '9') {
      digits += c;
      ++group;
    } else if ((c == ',' || c == '.') && (!separator || c == separator) && group >= 1 && (separator ? group == 3 : group <= 3)) {
      separator = c;
      group = 0;
    } else {
      return std::nullopt;
    }
  }
  if (separator && group != 3) return std::nullopt;
  // The length test comes first, so an empty word never reaches digits[0]; at most six digits also
  // keep the conversion below in range.
  if (digits.size() < 3 || digits.size() > 6 || digits[0] == '0') return std::nullopt;
  double value = std::stod(digits);
  if (value < 100 || value > 200000) return std::nullopt;
  return value;
}

// Gives a number the nearest span that runs its way, passes beside its centre and is at least as
// long as the word. Pairs point into words, so that vector must outlive them and stay unchanged.
std::vector<DimensionPair> pair_dimensions(const std::vector<Word>& words, const std::vector<DimensionSpan>& spans) {
  std::vector<DimensionPair> pairs;
  for (const auto& word : words) {
    auto value = dimension_value(word.text);
    if (!value) continue;
    bool horizontal = !word.vertical;
    // For upward text the axes swap: across is the distance from the dimension line, along the
    // position on it, and height the size of the letters whichever way they run.
    double across = horizontal ? word.box.y + word.box.height / 2.0 : word.box.x + word.box.width / 2.0;
    double along = horizontal ? word.box.x + word.box.width / 2.0 : word.box.y + word.box.height / 2.0;
    double height = horizontal ? word.box.height : word.box.width;
    double extent = horizontal ? word.box.width : word.box.height;
    const DimensionSpan* best = nullptr;
    for (const auto& span : spans) {
      if (span.horizontal != horizontal || along < span.from || along > span.to || span.length() < extent) continue;
      double distance = std::abs(span.at - across);
      // The reach grows with the lettering: text 20 px high pairs with a line up to 32 px from its
      // centre.
      if (distance > height * 1.6) continue;
      if (!best || distance < std::abs(best->at - across)) best = &span;
    }
    if (best) pairs.push_back({&word, *value, *best});
  }
  return pairs;
}

PlanReading read_plan_page(OcrEngine& engine, cv::Mat gray, double page_width_pt, TextDepth depth,
                           const Deadline& deadline, const TitleBlockCrop* crop) {
  PlanReading page;
  page.gray = working_image(gray);
  // Taken from the working image, whose width may differ from the one passed in; the spans are
  // measured in its pixels.
  page.points_per_px = page_width_pt / page.gray.cols;
  page.plan = read_plan(page.gray);
  // Reading geometry takes time of its own, and with TextDepth::none no later step looks at the
  // deadline.
  if (deadline.passed()) throw BudgetExceeded();
  page.text = read_page_text(engine, page.gray, page.plan, depth, deadline, crop);
  page.written_scale = written_scale_of(page.text, page.plan);
  page.spans = dimension_spans(page.plan);
  std::vector<Word> numbers;
  for (const auto& word : page.text.words)
    if (dimension_value(word.text)) numbers.push_back(word);
  page.dimension_words = whole_words(numbers, page.plan.text);
  // Paired from the page's own vector, not the local numbers, because the pairs' word pointers
  // must stay valid after this returns.
  page.dimensions = pair_dimensions(page.dimension_words, page.spans);
  // Each pair compares a written length with its drawn one in points: at 0.5 points per pixel, a
  // span of 200 px is 100 points on paper.
  std::vector<double> ratios;
  for (const auto& pair : page.dimensions)
    ratios.push_back(ratio_from_dimension(pair.value_mm, pair.span.length() * page.points_per_px));
  page.scale = estimate_scale(page.written_scale, ratios);
  return page;
}

AreaReading area_of(const PlanReading& page, const Enclosure& region, std::optional<double> calibrated_points_per_mm) {
  AreaReading reading;
  // A rectangular room with a dimension along each side is measured by its dimensions.
  if (region.area_px >= 0.95 * region.box.area()) {
    // Allows for spans that end at another face or the middle of a wall. With walls of 6 px and a
    // room 400 px on its longer side this is 12 + 2 + 12 = 26 px at either end.
    double tolerance = 2.0 * page.plan.wall_px + 2 + 0.03 * std::max(region.box.width, region.box.height);
    auto along = [&](bool horizontal) -> const DimensionPair* {
      double from = horizontal ? region.box.x : region.box.y;
      double to = from + (horizontal ? region.box.width : region.box.height);
      for (const auto& pair : page.dimensions)
        if (pair.span.horizontal == horizontal && std::abs(pair.span.from - from) <= tolerance &&
            std::abs(pair.span.to - to) <= tolerance)
          return &pair;
      return nullptr;
    };
    const DimensionPair* width = along(true);
    const DimensionPair* height = along(false);
    if (width && height) {
      reading.sqm = width->value_mm * height->value_mm / 1e6;
      reading.confidence = 0.9;
      reading.dimensions_used = {width->word->text, height->word->text};
      reading.basis = "치수";
      return reading;
    }
  }
  // Stays 0 when there is neither a calibration nor a scale, and then no area is worked out.
  double points_per_mm = 0;
  if (calibrated_points_per_mm) {
    points_per_mm = *calibrated_points_per_mm;
    reading.confidence = 0.8;
    reading.basis = "보정";
  } else if (page.scale) {
    int preset = nearest_preset(page.scale->ratio);
    points_per_mm = points_per_mm_at(preset);
    reading.confidence = 0.85 * page.scale->confidence;
    reading.basis = "축척 1:" + std::to_string(preset);
  }
  if (points_per_mm > 0) {
    // Takes the side of a square of equal area, so one length conversion serves a room of whatever
    // shape. 40000 px give 200 px; at 0.5 points per pixel and 0.025 points per millimetre that is
    // 4000 mm, or 16 square metres.
    double mm = std::sqrt(region.area_px) * page.points_per_px / points_per_mm;
    reading.sqm = mm * mm / 1e6;
  }
  return reading;
}

std::vector<Enclosure> rooms_on(const PlanReading& page, std::optional<double> calibrated_points_per_mm) {
  const double page_area = static_cast<double>(page.plan.size.area());
  auto points_per_mm = calibrated_points_per_mm;
  if (!points_per_mm && page.scale) points_per_mm = points_per_mm_at(nearest_preset(page.scale->ratio));
  if (points_per_mm && page.points_per_px > 0) {
    double px_per_mm = *points_per_mm / page.points_per_px;
    // The smallest room is turned from square metres into a share of the page. At 0.05 px per
    // millimetre, one square metre covers 1e6 * 0.05 * 0.05 = 2500 px.
    return find_enclosures(page.plan, kSmallestRoomSqm * 1e6 * px_per_mm * px_per_mm / page_area, 0.6);
  }
  auto rooms = find_enclosures(page.plan, kLeastRoomPageShare, 0.6);
  if (rooms.empty()) return rooms;
  // Without a scale the limits are relative, and a room goes only when it is below both. front()
  // is taken as the largest room, so this relies on the order find_enclosures returns.
  double least = std::min(kSmallestRoomPageShare * page_area, kSmallestRoomShareOfLargest * rooms.front().area_px);
  std::erase_if(rooms, [&](const Enclosure& room) { return room.area_px < least; });
  return rooms;
}

// Returns the whole word, so "침실1" keeps its number. The first word holding a room name wins even
// when another Korean word came before it; failing that, the first word of two or more syllables
// serves.
std::optional<std::string> label_inside(const PlanReading& page, const Enclosure& region) {
  static const std::array<std::string_view, 24> rooms = {
      "거실", "침실", "안방", "주방", "식당", "욕실", "화장실", "현관", "발코니", "드레스룸", "다용도실", "창고",
      "계단실", "복도", "홀", "사무실", "회의실", "기계실", "전기실", "로비", "실", "방", "세탁실", "대피공간"};
  std::optional<std::string> named, other;
  for (const auto& word : page.text.words) {
    if (word.vertical || !centre_inside(word, region)) continue;
    for (auto room : rooms)
      if (word.text.find(room) != std::string::npos && !named) named = word.text;
    if (!other && hangul_count(word.text) >= 2) other = word.text;
  }
  return named ? named : other;
}

std::optional<double> written_thickness(const PageText& text) {
  for (const auto& line : text.lines) {
    std::string upper;
    for (char c : line.text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view key : {"THK", "T=", "두께"}) {
      auto at = upper.find(key);
      if (at == std::string::npos) continue;
      // Looks for the number at most four bytes past the key, so "THK. 200" gives 200 while a
      // figure further along the line is not mistaken for the thickness.
      std::size_t i = at + key.size();
      while (i < upper.size() && !std::isdigit(static_cast<unsigned char>(upper[i])) && i - at < key.size() + 4) ++i;
      std::size_t end = i;
      while (end < upper.size() && (std::isdigit(static_cast<unsigned char>(upper[end])) || upper[end] == '.')) ++end;
      if (end == i) continue;
      double value = std::atof(upper.substr(i, end - i).c_str());
      // Millimetres as drawings write them; a small number is already metres.
      double metres = value >= 10 ? value / 1000 : value;
      // 200 becomes 0.2 and passes; 20 becomes 0.02 and is refused, after which the next key or
      // line is tried.
      if (metres > 0.03 && metres < 3) return metres;
    }
  }
  return std::nullopt;
}

// Maps pixel centres to fractions of the page: on a width of 100, x = 0 gives 0.005 and x = 99
// gives 0.995. Points outside the page are moved to its edge.
std::vector<cv::Point2d> normalised(const std::vector<cv::Point>& polygon, cv::Size size) {
  std::vector<cv::Point2d> out;
  for (const auto& p : polygon)
    out.push_back({std::clamp((p.x + 0.5) / size.width, 0.0, 1.0), std::clamp((p.y + 0.5) / size.height, 0.0, 1.0)});
  return out;
}

}  // namespace norvane::server::ax
