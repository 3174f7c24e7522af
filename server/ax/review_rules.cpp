/*
 * Turns the words, lines, dimensions and scale read from a plan page into findings. text_findings
 * is the way in: a page without words gives a single "unreadable" finding, and otherwise five
 * rules run in a fixed order, each appending to the same vector. The rules only read the page and
 * keep nothing between calls, so none depends on what another found. The rebar and cover rules
 * first parse raw text with rebar_mark and cover_notes, then compare the result with the
 * standards' tables.
 */
#include "ax/review_rules.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>

#include "ax/format.hpp"
#include "ax/masks.hpp"
#include "ax/text_keys.hpp"

namespace norvane::server::ax {

namespace {

// The length rule's tolerance: a share of the length, the span's ends found a few pixels
// apart, and the rounding drawings write dimensions with.
constexpr double kLengthShare = 0.05;
constexpr double kSpanEndsPx = 3;
constexpr double kDimensionRoundingMm = 30;

// A plain, case-sensitive byte search: Latin keys are in capitals, so callers pass text that is
// already upper-cased. A key also matches inside a longer word.
bool contains_any(const std::string& text, std::initializer_list<std::string_view> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view key) { return text.find(key) != std::string::npos; });
}

// Padding is added across the line only, not at its ends. A horizontal span from 100, 50 long, at
// y 30 with a padding of 4 gives x 100, y 26, 51 wide and 9 high.
cv::Rect span_box(const DimensionSpan& span, int pad) {
  if (span.horizontal)
    return {static_cast<int>(span.from), static_cast<int>(span.at) - pad, static_cast<int>(span.length()) + 1, 2 * pad + 1};
  return {static_cast<int>(span.at) - pad, static_cast<int>(span.from), 2 * pad + 1, static_cast<int>(span.length()) + 1};
}

std::string mm_text(double mm) {
  auto whole = std::to_string(std::lround(mm));
  // Commas go in from the right, so an insertion never shifts the positions still to come: 1234567
  // becomes 1234,567 and then 1,234,567.
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<std::size_t>(i), ",");
  return whole + " mm";
}

// The chain of dimensions on one line against the overall dimension spanning it.
void chain_rule(const PlanReading& page, std::vector<Finding>& out) {
  // Dimensions are grouped by direction and by position in bands of 3 px, so lines read at 299 and
  // 301 both fall in band 100. The pointers refer to page.dimensions, which must not change while
  // the map is in use.
  std::map<std::pair<bool, long>, std::vector<const DimensionPair*>> lines;
  for (const auto& pair : page.dimensions) lines[{pair.span.horizontal, std::lround(pair.span.at / 3)}].push_back(&pair);
  // How far the ends of the chain and of the overall dimension may lie apart, growing with the
  // wall thickness: walls of 6 px allow 15 px.
  double tolerance = 2.0 * page.plan.wall_px + 3;
  for (const auto& [key, chain] : lines) {
    if (chain.size() < 2) continue;
    double from = chain.front()->span.from, to = chain.front()->span.to, sum = 0;
    // The chain's extent is the outermost ends of its members, whatever their order, and the sum
    // uses the written values, not measured lengths.
    for (const auto* pair : chain) from = std::min(from, pair->span.from), to = std::max(to, pair->span.to), sum += pair->value_mm;
    for (const auto& overall : page.dimensions) {
      // The overall dimension must run the same way but in another band, which also keeps a
      // chain's own members from being compared with their sum.
      if (overall.span.horizontal != key.first || std::lround(overall.span.at / 3) == key.second) continue;
      if (std::abs(overall.span.from - from) > tolerance || std::abs(overall.span.to - to) > tolerance) continue;
      // Differences under 1 mm count as equal. Parts of 3,000 and 4,500 agree with an overall
      // 7,500, while an overall 7,600 is reported.
      if (std::abs(overall.value_mm - sum) < 1) continue;
      Finding finding;
      finding.rule_id = "dimension-chain-total";
      finding.category = "mismatch";
      finding.severity = "error";
      finding.description = "치수 합계 " + mm_text(sum) + "가 전체 치수 " + overall.word->text + "와 다릅니다.";
      finding.box = span_box(overall.span, 4);
      for (const auto* pair : chain) finding.box |= span_box(pair->span, 4);
      finding.confidence = 0.8;
      finding.summary = "부분 치수의 합과 전체 치수가 맞지 않습니다.";
      for (const auto* pair : chain) finding.sources.push_back({"부분 치수", pair->word->text});
      finding.sources.push_back({"전체 치수", overall.word->text});
      finding.comparison = mm_text(sum) + " ≠ " + mm_text(overall.value_mm);
      out.push_back(std::move(finding));
    }
  }
}

// A dimension text further off the length its line measures at the page's scale than the
// measurement can tell.
void length_rule(const PlanReading& page, std::vector<Finding>& out) {
  // Without a scale there is no length to compare a text with, so the rule reports nothing.
  if (!page.scale) return;
  // Points per pixel divided by points per real millimetre gives real millimetres per pixel: 0.5 /
  // 0.025 makes a pixel 20 mm.
  double mm_per_px = page.points_per_px / points_per_mm_at(page.scale->ratio);
  for (const auto& pair : page.dimensions) {
    double measured = pair.span.length() * mm_per_px;
    double tolerance = length_tolerance_mm(measured, mm_per_px);
    // At 20 mm per pixel a line measured at 3,000 mm has a tolerance of 150 + 60 + 30 = 240 mm, so
    // a text of 3,200 passes and 3,300 is reported.
    if (std::abs(pair.value_mm - measured) <= tolerance) continue;
    Finding finding;
    finding.rule_id = "dimension-text-length";
    finding.category = "mismatch";
    finding.severity = "warning";
    finding.description = "치수 " + pair.word->text + "가 축척 " + page.scale->text + "로 잰 길이 " + mm_text(measured) +
                          "와 허용 오차 " + mm_text(tolerance) + " 넘게 다릅니다.";
    finding.box = span_box(pair.span, 4) | pair.word->box;
    // The finding is only as sure as the scale it rests on: a scale confidence of 0.9 gives 0.74,
    // and one of 0 still leaves 0.2.
    finding.confidence = 0.6 * page.scale->confidence + 0.2;
    finding.sources = {{"치수 표기", pair.word->text}, {"측정 길이", mm_text(measured)}, {"축척", page.scale->text}};
    finding.comparison = pair.word->text + " ↔ " + mm_text(measured);
    out.push_back(std::move(finding));
  }
}

// The share of the title block's text marks that confidently read words must cover before a
// field not found among them counts as missing rather than unread.
constexpr double kTitleReadShare = 0.8;
constexpr float kReadConfidence = 60;

// Counts connected marks, not their area: a mark is covered when its centre lies in the box, grown
// by a pixel on each side, of a word read with enough confidence. Four covered marks out of five
// give 0.8, which just meets the limit.
double title_read_share(const PlanReading& page, const cv::Rect& area) {
  cv::Mat labels, stats, centroids;
  int count = connected_components(page.plan.text(area), labels, stats, 8, &centroids);
  // Label 0 is the background, so a count of 1 means no marks at all. Nothing is unread then, and
  // the return also avoids dividing by zero.
  if (count <= 1) return 1;
  int covered = 0;
  for (int i = 1; i < count; ++i) {
    // Centroids are relative to the cut-out area, while word boxes are in page pixels, hence the
    // offset.
    cv::Point centre(area.x + static_cast<int>(centroids.at<double>(i, 0)), area.y + static_cast<int>(centroids.at<double>(i, 1)));
    covered += std::any_of(page.text.words.begin(), page.text.words.end(), [&](const Word& word) {
      cv::Rect box(word.box.x - 1, word.box.y - 1, word.box.width + 2, word.box.height + 2);
      return word.confidence >= kReadConfidence && box.contains(centre);
    });
  }
  return static_cast<double>(covered) / (count - 1);
}

// Separates a field that is absent from one that could not be read. An empty block gives one
// finding, a block with both fields gives none, a poorly read block gives one "unreadable"
// finding, and only a well read block has its missing fields reported one by one.
void title_block_rule(const PlanReading& page, std::vector<Finding>& out) {
  cv::Rect area = title_block_area(page.plan);
  std::vector<const TextLine*> lines;
  for (const auto& line : page.text.lines)
    if ((line.box & area).area() > 0) lines.push_back(&line);
  auto finding_of = [&](const std::string& rule, const std::string& category, const std::string& severity, const std::string& text) {
    Finding finding;
    finding.rule_id = rule;
    finding.category = category;
    finding.severity = severity;
    finding.description = text;
    finding.box = area;
    finding.confidence = category == "missing" ? 0.6 : 0;
    if (category == "unreadable") finding.engineer_review = EngineerReview::unknown;
    out.push_back(std::move(finding));
  };
  auto missing = [&](const std::string& rule, const std::string& what) {
    finding_of(rule, "missing", "warning", "표제란에 " + what + "이(가) 없습니다.");
  };
  // Both tests are needed: text marks without any recognised line mean the block has writing that
  // was not read, which is handled further down.
  if (lines.empty() && cv::countNonZero(page.plan.text(area)) == 0) {
    missing("title-block-missing", "읽을 수 있는 글자");
    return;
  }
  bool scale = false, number = false;
  for (const auto* line : lines) {
    auto upper = upper_ascii(line->text);
    // A note that the drawing has no scale, such as NONE or NTS, also fills the field. Once set,
    // either flag stays set for the remaining lines.
    scale = scale || parse_scale_text(line->text) || contains_any(upper, {"NONE", "N.S", "NTS"});
    number = number || has_key(line->text, kNumberKeys);
  }
  if (scale && number) return;
  // A block too small here to read (its crop is asked for) was not read, whatever the reader made of it.
  if (page.text.crop_wanted || title_read_share(page, area) < kTitleReadShare) {
    // At least one field is absent by now, so the last branch means that only the drawing number
    // was not found.
    std::string unread = !scale && !number ? "축척과 도면번호" : !scale ? "축척" : "도면번호";
    finding_of("title-block-unreadable", "unreadable", "info",
               "표제란의 글자를 다 읽지 못해 " + unread + "을(를) 확인하지 못했습니다. 더 선명한 도면으로 다시 검토하세요.");
    return;
  }
  if (!scale) missing("title-block-scale", "축척");
  if (!number) missing("title-block-number", "도면번호");
}

void rebar_rule(const PlanReading& page, std::vector<Finding>& out) {
  for (const auto& word : page.text.words) {
    auto mark = rebar_mark(word.text);
    // Words that are no rebar mark are passed over silently; only a well-formed mark absent from
    // the table is reported.
    if (!mark || rebar_listed(*mark)) continue;
    auto standard = rebar_standard();
    Finding finding;
    finding.rule_id = "rebar-mark-unlisted";
    finding.category = "outlier";
    finding.severity = "warning";
    finding.description = "철근 호칭 " + word.text + "는 " + standard.standard + " 표(D10~D32)에 없습니다.";
    finding.box = word.box;
    finding.confidence = 0.6;
    finding.sources = {{"표기", word.text}, {"기준", standard.standard + " " + standard.version}};
    out.push_back(std::move(finding));
  }
}

void cover_rule(const PlanReading& page, std::vector<Finding>& out) {
  auto standard = cover_standard();
  for (const auto& line : page.text.lines)
    for (const auto& note : cover_notes(line.text)) {
      auto minimum = minimum_cover_mm(note.exposure, note.member_type);
      // A cover without a known minimum for its exposure and member is not judged, and one equal
      // to the minimum passes.
      if (!minimum || note.declared_mm >= *minimum) continue;
      Finding finding;
      finding.rule_id = "cover-below-minimum";
      finding.category = "outlier";
      finding.severity = "warning";
      finding.description = "표기 피복 " + fixed(note.declared_mm, 0) + " mm가 참조 최소 " + fixed(*minimum, 0) +
                            " mm보다 작습니다. 확인 요망 — 단정 아님. 구조기술사 검토 필요.";
      // Notes carry no position of their own, so several findings from one line share the whole
      // line's box.
      finding.box = line.box;
      finding.confidence = 0.6;
      finding.sources = {{"표기 피복", fixed(note.declared_mm, 0) + " mm"}, {"최소 피복", fixed(*minimum, 0) + " mm"}};
      finding.comparison = "declared(" + fixed(note.declared_mm, 0) + ") < min(" + fixed(*minimum, 0) + ")";
      finding.kds = standard;
      finding.engineer_review = EngineerReview::required;
      out.push_back(std::move(finding));
    }
}

}  // namespace

// At 10 mm per pixel, 3,000 mm allows 150 + 30 + 30 = 210 mm, or 7 percent, while 200 mm allows 10
// + 30 + 30 = 70 mm, or 35 percent.
double length_tolerance_mm(double measured_mm, double mm_per_px) {
  return kLengthShare * measured_mm + kSpanEndsPx * mm_per_px + kDimensionRoundingMm;
}

// Tries each D in turn until one fits. In "HD22@200" the D at index 1 has one grade letter before
// it and two digits after it, so the result is D22; dropping the grade lets HD22 and D22 share one
// table entry.
std::optional<std::string> rebar_mark(const std::string& word) {
  auto upper = upper_ascii(word);
  for (std::size_t at = upper.find('D'); at != std::string::npos; at = upper.find('D', at + 1)) {
    // A grade letter or two may come first (HD, SD, SHD); a letter before those is a word.
    std::size_t letters = 0;
    while (letters < at && std::isalpha(static_cast<unsigned char>(upper[at - letters - 1]))) ++letters;
    // Every letter directly before the D has to be H, S or U: SHD25 passes, while BD13 is skipped.
    if (letters > 0 && upper.substr(at - letters, letters).find_first_not_of("HSU") != std::string::npos) continue;
    if (letters > 2) continue;
    std::size_t end = at + 1;
    while (end < upper.size() && std::isdigit(static_cast<unsigned char>(upper[end]))) ++end;
    if (end - at - 1 != 2) continue;  // one digit is a door mark (D1), three is no bar
    bool spacing_or_grade = letters > 0 || upper.find('@') != std::string::npos;
    // With neither a grade letter nor a spacing sign, the mark must be the whole word: D13 passes
    // and D13-A does not, but D13@200 does.
    if (!spacing_or_grade && end - at - 1 + letters != upper.size() - 1) continue;
    return "D" + upper.substr(at + 1, end - at - 1);
  }
  return std::nullopt;
}

std::vector<CoverNote> cover_notes(const std::string& line) {
  // Syllables the reader split apart ("슬 래브") are joined: notes are matched without spaces.
  std::string upper;
  for (char c : upper_ascii(line))
    if (c != ' ') upper += c;
  // Numbers count as covers only on a line that mentions cover, which keeps other dimensions out.
  if (!contains_any(upper, {"피복", "COVER"})) return {};
  // One exposure holds for the whole line. The permanent case is tested first, so it wins when a
  // line has words of both kinds; with neither, the indoor value stays.
  std::string exposure = "no_earth_indoor";
  if (contains_any(upper, {"수중", "영구", "매립"})) exposure = "earth_permanent";
  else if (contains_any(upper, {"흙", "옥외", "외부", "EXTERIOR", "EARTH"})) exposure = "earth_exposed";
  static const std::vector<std::pair<std::string_view, std::string>> members = {
      {"띠철근", "tie_stirrup_spiral"}, {"스터럽", "tie_stirrup_spiral"}, {"나선", "tie_stirrup_spiral"},
      {"TIE", "tie_stirrup_spiral"},    {"STIRRUP", "tie_stirrup_spiral"}, {"슬래브", "slab_wall_joist"},
      {"벽", "slab_wall_joist"},         {"장선", "slab_wall_joist"},        {"SLAB", "slab_wall_joist"},
      {"WALL", "slab_wall_joist"},      {"보", "beam_column"},              {"기둥", "beam_column"},
      {"BEAM", "beam_column"},          {"COL", "beam_column"}};
  std::vector<CoverNote> notes;
  // The last member named applies to the numbers after it until another is named: "피복 슬래브 20, 보
  // 40" gives slab 20 and beam 40. A number before any member is dropped.
  std::string member;
  for (std::size_t i = 0; i < upper.size();) {
    bool matched = false;
    for (const auto& [key, type] : members)
      if (upper.compare(i, key.size(), key) == 0) {
        member = type;
        i += key.size();
        matched = true;
        break;
      }
    if (matched) continue;
    if (std::isdigit(static_cast<unsigned char>(upper[i]))) {
      std::size_t end = i;
      while (end < upper.size() && std::isdigit(static_cast<unsigned char>(upper[end]))) ++end;
      if (!member.empty()) notes.push_back({member, exposure, std::stod(upper.substr(i, end - i))});
      i = end;
      continue;
    }
    // Steps one byte, even inside a Korean syllable. That cannot cause a false match, as no UTF-8
    // key begins with a continuation byte.
    ++i;
  }
  return notes;
}

std::vector<Finding> text_findings(const PlanReading& page) {
  std::vector<Finding> out;
  // Stopping here keeps an unread page from being reported as one with a missing title block.
  if (page.text.words.empty()) {
    Finding finding;
    finding.rule_id = "text-unreadable";
    finding.category = "unreadable";
    finding.severity = "info";
    finding.description = "도면의 글자를 읽을 수 없어 치수·표제란·철근·피복 규칙을 검사하지 못했습니다. 더 선명한 도면으로 다시 검토하세요.";
    finding.box = {{0, 0}, page.gray.size()};
    finding.confidence = 0;
    finding.engineer_review = EngineerReview::unknown;
    out.push_back(std::move(finding));
    return out;
  }
  chain_rule(page, out);
  length_rule(page, out);
  title_block_rule(page, out);
  rebar_rule(page, out);
  cover_rule(page, out);
  return out;
}

}  // namespace norvane::server::ax
