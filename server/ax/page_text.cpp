#include "ax/page_text.hpp"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "ax/masks.hpp"

namespace norvane::server::ax {

namespace {

// Small text reads better enlarged to about 32 px a line.
constexpr double kLinePx = 32;
constexpr double kMaxUpscale = 3;

double upscale_for(const cv::Mat& text_marks) {
  cv::Mat labels, stats;
  int count = connected_components(text_marks, labels, stats, 8);
  std::vector<int> heights;
  for (int i = 1; i < count; ++i)
    if (stats.at<int>(i, cv::CC_STAT_HEIGHT) >= 3) heights.push_back(stats.at<int>(i, cv::CC_STAT_HEIGHT));
  if (heights.empty()) return 1;
  std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
  return std::clamp(kLinePx / heights[heights.size() / 2], 1.0, kMaxUpscale);
}

constexpr double kMaxMosaicPixels = 12e6;

struct Group {
  cv::Rect box;  // page pixels
  bool upwards;
};

// The title block is enlarged further where its lines are small, up to what a 300 dpi scan of
// an A3 sheet gives 2.5 mm text: its few words decide the scale, the number and the title.
// Its lines' heights, not its marks', tell the size: Korean syllables are several marks.
constexpr double kMaxTitleUpscale = 5;
// A crop is read with its small marks (letters, their parts) about this high, shrunk no further.
constexpr double kCropMarkPx = 24;
constexpr double kMinCropScale = 0.25;

int median_height(const std::vector<Group>& lines) {
  std::vector<int> heights;
  for (const auto& line : lines) heights.push_back(line.box.height);
  if (heights.empty()) return 0;
  std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
  return heights[heights.size() / 2];
}

double title_upscale(const std::vector<Group>& lines, double page_upscale) {
  int height = median_height(lines);
  if (height == 0) return page_upscale;
  return std::max(page_upscale, std::clamp(kLinePx / height, 1.0, kMaxTitleUpscale));
}

// Text marks joined into runs: along a row for ordinary text, along a column for text written
// upwards (a tall run of at least three marks).
std::vector<Group> text_groups(const PlanGeometry& plan, const cv::Rect& area) {
  cv::Mat text = plan.text(area);
  int reach = std::max(3, plan.text_px / 2);
  std::vector<Group> groups;
  cv::Mat labels, stats, used = cv::Mat::zeros(text.size(), CV_8UC1);
  cv::Mat columns;
  cv::dilate(text, columns, cv::getStructuringElement(cv::MORPH_RECT, {1, reach}));
  int count = connected_components(columns, labels, stats, 8);
  for (int i = 1; i < count; ++i) {
    cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
                 stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (box.height * 2 < 5 * box.width || box.height < 2 * reach) continue;
    // One tall glyph ("0" at print resolution) is no upward line.
    cv::Mat marks;
    if (cv::connectedComponents(text(box), marks, 8, CV_32S) - 1 < 3) continue;
    used(box).setTo(255);
    groups.push_back({box + area.tl(), true});
  }
  cv::Mat rows, rest;
  text.copyTo(rest);
  rest.setTo(0, used);
  cv::dilate(rest, rows, cv::getStructuringElement(cv::MORPH_RECT, {reach * 2, 1}));
  count = connected_components(rows, labels, stats, 8);
  for (int i = 1; i < count; ++i) {
    cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
                 stats.at<int>(i, cv::CC_STAT_HEIGHT));
    int speck = std::max(6, (plan.text_px / 8) * (plan.text_px / 8));
    if (box.height < 4 || cv::countNonZero(text(box)) < speck) continue;
    groups.push_back({box + area.tl(), false});
  }
  return groups;
}

// Every group's pixels stacked into one image, enlarged and turned upright, read in one pass:
// the reader spends no time on the empty page between them.
std::vector<Word> read_groups(OcrEngine& engine, const cv::Mat& gray, const PlanGeometry& plan,
                              const std::vector<Group>& groups, double scale, const Deadline& deadline,
                              Script script = Script::korean) {
  if (groups.empty()) return {};
  cv::Mat mask;
  cv::dilate(plan.text, mask, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  struct Placed {
    const Group* group;
    cv::Rect at;  // in the mosaic
  };
  std::vector<cv::Mat> pieces;
  std::vector<Placed> placed;
  int pad = static_cast<int>(std::lround(plan.text_px * scale * 0.5)) + 4, width = 0, y = pad;
  for (const auto& group : groups) {
    // A page of speckle must not become an endless strip of "text".
    if (static_cast<double>(y) * std::max(width, 1) > kMaxMosaicPixels) break;
    cv::Rect box = (group.box + cv::Size(4, 4) - cv::Point(2, 2)) & cv::Rect({0, 0}, gray.size());
    cv::Mat piece(box.size(), CV_8UC1, cv::Scalar(255));
    gray(box).copyTo(piece, mask(box));
    cv::resize(piece, piece, {}, scale, scale, scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
    if (group.upwards) cv::rotate(piece, piece, cv::ROTATE_90_CLOCKWISE);
    placed.push_back({&group, {pad, y, piece.cols, piece.rows}});
    y += piece.rows + pad;
    width = std::max(width, piece.cols + 2 * pad);
    pieces.push_back(std::move(piece));
  }
  cv::Mat mosaic(y, width, CV_8UC1, cv::Scalar(255));
  for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].copyTo(mosaic(placed[i].at));
  std::vector<Word> words;
  for (auto& word : engine.read(mosaic, deadline, script)) {
    cv::Point centre = (word.box.tl() + word.box.br()) / 2;
    auto home = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.at.contains(centre); });
    if (home == placed.end()) continue;
    cv::Rect local = (word.box - home->at.tl()) & cv::Rect({0, 0}, home->at.size());
    if (home->group->upwards) {
      // Turned clockwise: (u, v) of the turned piece is (v, H - 1 - u) of the upright one.
      int h = home->at.width;
      local = {local.y, h - (local.x + local.width), local.height, local.width};
      word.vertical = true;
    }
    cv::Rect source = (home->group->box + cv::Size(4, 4) - cv::Point(2, 2)) & cv::Rect({0, 0}, gray.size());
    word.box = {source.x + static_cast<int>(local.x / scale), source.y + static_cast<int>(local.y / scale),
                std::max(1, static_cast<int>(local.width / scale)), std::max(1, static_cast<int>(local.height / scale))};
    words.push_back(std::move(word));
  }
  return words;
}

// The title block's lines with a line's height of margin, inside the title block's corner.
cv::Rect around_lines(const std::vector<Group>& lines, const cv::Rect& area) {
  cv::Rect box = lines.front().box;
  for (const auto& line : lines) box |= line.box;
  int margin = 2 * median_height(lines) + 2;
  return cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin) & area;
}

// Where the title block's lines are too small to read here: the ruled block whole, since rows
// too small to tell apart may hide lines no mark group showed; else the lines found, with a
// margin, in the corner.
std::optional<cv::Rect> crop_to_ask(const PlanGeometry& plan, const std::vector<Group>& lines, const cv::Rect& title) {
  bool small = lines.empty() ? cv::countNonZero(plan.text(title)) > 0 : median_height(lines) < kCropBelowLinePx;
  if (!small) return std::nullopt;
  if (plan.title_block) {
    int margin = std::max(2, plan.text_px / 8);
    return cv::Rect(title.x - margin, title.y - margin, title.width + 2 * margin, title.height + 2 * margin) & cv::Rect({0, 0}, plan.size);
  }
  if (lines.empty()) return std::nullopt;
  return around_lines(lines, title);
}

// The median height of the crop's small marks (letters and their parts; rules run long).
int mark_height(const cv::Mat& gray) {
  cv::Mat ink, labels, stats;
  cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  int count = connected_components(ink, labels, stats, 8);
  int longest = std::min(gray.cols, gray.rows) / 4;
  std::vector<int> heights;
  for (int i = 1; i < count; ++i) {
    int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h >= 3 && w < longest && h < longest) heights.push_back(h);
  }
  if (heights.empty()) return 0;
  std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
  return heights[heights.size() / 2];
}

// The crop's words moved to the page's pixels. The crop is first brought to where its marks
// are as large as the page reading is tuned for (print resolution makes them several times
// larger), then read as a part of a page of that resolution.
std::vector<Word> read_crop(OcrEngine& engine, const TitleBlockCrop& crop, cv::Size page, const Deadline& deadline, Script script) {
  double region_px = crop.region.width * page.width;
  int marks = crop.gray.empty() ? 0 : mark_height(crop.gray);
  if (marks == 0 || region_px <= 0) return {};
  cv::Mat gray;
  double shrink = std::clamp(kCropMarkPx / marks, kMinCropScale, 1.0);
  cv::resize(crop.gray, gray, {}, shrink, shrink, shrink < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  double factor = gray.cols / region_px;
  cv::Size as_page(static_cast<int>(page.width * factor), static_cast<int>(page.height * factor));
  auto part = read_plan(gray, PlanPart{as_page});
  auto groups = text_groups(part, {{0, 0}, gray.size()});
  std::erase_if(groups, [](const Group& g) { return g.upwards; });
  auto words = read_groups(engine, gray, part, groups, title_upscale(groups, 1), deadline, script);
  cv::Point2d origin(crop.region.x * page.width, crop.region.y * page.height);
  for (auto& word : words)
    word.box = {static_cast<int>(origin.x + word.box.x / factor), static_cast<int>(origin.y + word.box.y / factor),
                std::max(1, static_cast<int>(word.box.width / factor)), std::max(1, static_cast<int>(word.box.height / factor))};
  return words;
}

}  // namespace

cv::Rect title_block_area(const PlanGeometry& plan) {
  if (plan.title_block) return *plan.title_block;
  int x = plan.size.width * 3 / 5, y = plan.size.height * 11 / 20;
  return {x, y, plan.size.width - x, plan.size.height - y};
}

bool same_row(const TextLine& a, const TextLine& b) {
  double centre_a = a.box.y + a.box.height / 2.0, centre_b = b.box.y + b.box.height / 2.0;
  return std::abs(centre_a - centre_b) <= std::max(a.box.height, b.box.height) * 0.5;
}

const TextLine* line_after(const std::vector<TextLine>& lines, const TextLine& line) {
  const TextLine* next = nullptr;
  for (const auto& other : lines)
    if (&other != &line && same_row(other, line) && other.box.x >= line.box.br().x && (!next || other.box.x < next->box.x)) next = &other;
  return next;
}

std::optional<std::string> title_field(const PageText& text, Keys keys) {
  for (const auto& line : text.lines) {
    auto value = text_after(line.text, keys);
    if (value && value->empty())
      if (const auto* beside = line_after(text.lines, line)) value = beside->text;
    if (value && !value->empty()) return value;
  }
  return std::nullopt;
}

std::vector<TextLine> join_lines(const std::vector<Word>& words) {
  std::vector<const Word*> sorted;
  for (const auto& word : words)
    if (!word.vertical) sorted.push_back(&word);
  std::sort(sorted.begin(), sorted.end(), [](const Word* a, const Word* b) { return a->box.x < b->box.x; });
  struct Open {
    TextLine line;
    int right;
  };
  std::vector<Open> open;
  for (const Word* word : sorted) {
    double centre = word->box.y + word->box.height / 2.0;
    Open* home = nullptr;
    for (auto& candidate : open) {
      double line_centre = candidate.line.box.y + candidate.line.box.height / 2.0;
      int height = std::max(candidate.line.box.height, word->box.height);
      if (std::abs(centre - line_centre) <= height * 0.5 && word->box.x - candidate.right <= height * 2.5) {
        home = &candidate;
        break;
      }
    }
    if (!home) {
      open.push_back({{word->text, word->box}, word->box.x + word->box.width});
      continue;
    }
    // Korean syllables the reader split apart join again when they nearly touch.
    bool touching = word->box.x - home->right < 0.4 * std::min(home->line.box.height, word->box.height);
    home->line.text += (touching ? "" : " ") + word->text;
    home->line.box |= word->box;
    home->right = word->box.x + word->box.width;
  }
  std::vector<TextLine> lines;
  for (auto& entry : open) lines.push_back(std::move(entry.line));
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    return std::tie(a.box.y, a.box.x) < std::tie(b.box.y, b.box.x);
  });
  return lines;
}

PageText read_page_text(OcrEngine& engine, const cv::Mat& gray, const PlanGeometry& plan, TextDepth depth,
                        const Deadline& deadline, const TitleBlockCrop* crop, Script script) {
  PageText text;
  if (depth == TextDepth::none || cv::countNonZero(plan.text) == 0) return text;
  double scale = upscale_for(plan.text);
  cv::Rect title = title_block_area(plan);
  auto title_groups = text_groups(plan, title);
  std::erase_if(title_groups, [](const Group& g) { return g.upwards; });
  if (crop) {
    text.words = read_crop(engine, *crop, gray.size(), deadline, script);
  } else {
    text.words = read_groups(engine, gray, plan, title_groups, title_upscale(title_groups, scale), deadline, script);
    text.crop_wanted = crop_to_ask(plan, title_groups, title);
  }
  if (depth != TextDepth::title_block) {
    cv::Mat rest = plan.text.clone();
    rest(title).setTo(0);
    PlanGeometry outside_title = plan;
    outside_title.text = rest;
    auto groups = text_groups(outside_title, {{0, 0}, gray.size()});
    if (depth == TextDepth::horizontal) std::erase_if(groups, [](const Group& g) { return g.upwards; });
    auto more = read_groups(engine, gray, plan, groups, scale, deadline, script);
    text.words.insert(text.words.end(), more.begin(), more.end());
  }
  text.lines = join_lines(text.words);
  return text;
}

}  // namespace norvane::server::ax
