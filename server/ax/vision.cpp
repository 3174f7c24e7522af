#include "ax/vision.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <opencv2/imgproc.hpp>

#include "ax/masks.hpp"

namespace norvane::server::ax {

namespace {

// A line drawn at most this many pixels thick may be a lone reference line.
constexpr int kLoneLineMaxPx = 2;

// The thickness that most wall pixels are crossed at: perpendicular runs of ink weighted by
// their length, so thin dimension lines and hatching do not outvote the walls.
int wall_thickness(const cv::Mat& lines) {
  int limit = std::max(3, std::min(lines.cols, lines.rows) / 30);
  std::vector<double> weight(static_cast<std::size_t>(limit) + 1, 0);
  auto count_runs = [&](const cv::Mat& mask) {
    for (int y = 0; y < mask.rows; ++y)
      for_each_run(mask.ptr<std::uint8_t>(y), mask.cols, [&](int from, int to) {
        int run = to - from;
        if (run >= 2 && run <= limit) weight[static_cast<std::size_t>(run)] += run;
      });
  };
  count_runs(lines);
  cv::Mat transposed;
  cv::transpose(lines, transposed);
  count_runs(transposed);
  auto best = std::max_element(weight.begin(), weight.end());
  return *best > 0 ? static_cast<int>(best - weight.begin()) : 1;
}

// Removes marks no larger than text_px a side and returns them; keeps everything else.
cv::Mat take_text(cv::Mat& ink, int text_px) {
  const auto marks = components_of(ink, 8);
  cv::Mat text = cv::Mat::zeros(ink.size(), CV_8UC1);
  for (const auto& run : marks.runs) {
    const cv::Rect& box = marks.boxes[static_cast<std::size_t>(run.component)];
    if (box.width > text_px || box.height > text_px) continue;
    const auto length = static_cast<std::size_t>(run.to - run.from);
    std::memset(text.ptr(run.y) + run.from, 255, length);
    std::memset(ink.ptr(run.y) + run.from, 0, length);
  }
  return text;
}

// Cells this low are rows too small to read at this size, still cells of the block; lower
// ones are slivers.
int min_cell_height(int text_px) { return std::max(4, text_px / 6); }

// The ruled cells drawn on the sheet frame: from the cell in the frame's bottom-right corner,
// every cell next to one found, never the drawing area (the largest part the frame encloses).
// Slivers where two rules nearly meet are no cells; a revision table elsewhere on the frame is
// no part of the title block. A block standing apart from the frame has no drawing area.
std::optional<cv::Rect> ruled_title_block(const cv::Mat& frame, int text_px, bool on_frame = true) {
  cv::Mat open, labels, stats;
  cv::bitwise_not(frame, open);
  int count = connected_components(open, labels, stats, 4);
  auto box_of = [&](int i) {
    return cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
                    stats.at<int>(i, cv::CC_STAT_HEIGHT));
  };
  cv::Rect page({0, 0}, frame.size());
  std::vector<int> enclosed;
  for (int i = 1; i < count; ++i) {
    cv::Rect box = box_of(i);
    bool outside = box.x == 0 || box.y == 0 || box.br().x == page.width || box.br().y == page.height;
    if (!outside && box.width >= text_px && box.height >= min_cell_height(text_px)) enclosed.push_back(i);
  }
  if (enclosed.size() < 2) return std::nullopt;
  auto drawing = on_frame ? std::max_element(enclosed.begin(), enclosed.end(), [&](int a, int b) {
    return stats.at<int>(a, cv::CC_STAT_AREA) < stats.at<int>(b, cv::CC_STAT_AREA);
  }) : enclosed.end();
  std::vector<cv::Rect> boxes;
  for (auto it = enclosed.begin(); it != enclosed.end(); ++it)
    if (it != drawing) boxes.push_back(box_of(*it));
  auto corner = std::max_element(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return a.br().x + a.br().y < b.br().x + b.br().y;
  });
  cv::Rect cells = *corner;
  std::vector<cv::Rect> cells_found{*corner};
  boxes.erase(corner);
  // Neighbouring cells are apart by one rule.
  constexpr int kRuleGapPx = 4;
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = boxes.begin(); it != boxes.end();) {
      cv::Rect near(it->x - kRuleGapPx, it->y - kRuleGapPx, it->width + 2 * kRuleGapPx, it->height + 2 * kRuleGapPx);
      bool beside = std::any_of(cells_found.begin(), cells_found.end(), [&](const cv::Rect& c) { return (c & near).area() > 0; });
      if (!beside) {
        ++it;
        continue;
      }
      cells |= *it;
      cells_found.push_back(*it);
      it = boxes.erase(it);
      grew = true;
    }
  }
  return cells;
}

// A title block set inside the frame rather than on it ends this close to the frame's
// bottom-right corner, as a share of the page.
constexpr double kTitleInsetShare = 0.04;

// The sheet frame and the title block drawn on it: a mark spanning nearly the whole page. A
// block of ruled cells standing apart in the frame's bottom-right corner is the title block.
void drop_frame(PlanGeometry& plan) {
  cv::Mat labels, stats;
  int count = connected_components(plan.lines, labels, stats, 8);
  auto box_of = [&](int i) {
    return cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
                    stats.at<int>(i, cv::CC_STAT_HEIGHT));
  };
  std::optional<cv::Rect> frame_box;
  for (int i = 1; i < count; ++i)
    if (stats.at<int>(i, cv::CC_STAT_WIDTH) >= plan.lines.cols * 0.9 && stats.at<int>(i, cv::CC_STAT_HEIGHT) >= plan.lines.rows * 0.9) {
      cv::Mat frame = labels == i;
      if (!plan.title_block) plan.title_block = ruled_title_block(frame, plan.text_px);
      plan.lines.setTo(0, frame);
      frame_box = box_of(i);
    }
  if (!frame_box || plan.title_block) return;
  cv::Point corner = frame_box->br();
  int reach_x = static_cast<int>(plan.size.width * kTitleInsetShare), reach_y = static_cast<int>(plan.size.height * kTitleInsetShare);
  for (int i = 1; i < count; ++i) {
    cv::Rect box = box_of(i);
    bool in_corner = corner.x - box.br().x <= reach_x && corner.y - box.br().y <= reach_y && box.br().x <= corner.x &&
                     box.br().y <= corner.y && box.width >= plan.size.width / 10;
    if (!in_corner) continue;
    cv::Mat block = labels == i;
    if (auto cells = ruled_title_block(block, plan.text_px, false)) {
      plan.title_block = cells;
      plan.lines.setTo(0, block);
      return;
    }
  }
}

std::vector<cv::Point> simplified_contour(const cv::Mat& mask, cv::Point offset, double epsilon) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, offset);
  if (contours.empty()) return {};
  auto largest = std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
    return cv::contourArea(a) < cv::contourArea(b);
  });
  std::vector<cv::Point> polygon;
  cv::approxPolyDP(*largest, polygon, epsilon, true);
  return polygon;
}

Enclosure enclosure_of(const PlanGeometry& plan, int label) {
  cv::Rect box(plan.room_stats.at<int>(label, cv::CC_STAT_LEFT), plan.room_stats.at<int>(label, cv::CC_STAT_TOP),
               plan.room_stats.at<int>(label, cv::CC_STAT_WIDTH), plan.room_stats.at<int>(label, cv::CC_STAT_HEIGHT));
  // Half a wall out from the room's inner faces is the centre of its walls.
  int half = static_cast<int>(std::lround(plan.wall_body_px / 2.0));
  cv::Rect around = cv::Rect(box.x - half, box.y - half, box.width + 2 * half, box.height + 2 * half) & cv::Rect({0, 0}, plan.size);
  cv::Mat mask = plan.rooms(around) == label;
  if (half > 0) cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {2 * half + 1, 2 * half + 1}));
  return {label, cv::boundingRect(mask) + around.tl(), static_cast<double>(cv::countNonZero(mask)),
          simplified_contour(mask, around.tl(), std::max(1.5, plan.wall_px * 0.75))};
}

bool room_shaped(const PlanGeometry& plan, int label) {
  int width = plan.room_stats.at<int>(label, cv::CC_STAT_WIDTH), height = plan.room_stats.at<int>(label, cv::CC_STAT_HEIGHT);
  // Strips between a wall and a dimension line are no rooms.
  return std::min(width, height) >= std::max(4, 3 * plan.wall_px);
}

// Where an extension line leaves a dimension line: side is the direction it runs in.
struct ExtensionMark {
  bool horizontal;
  int at, along, side;
};

std::vector<DimensionSpan> find_dimension_lines(const PlanGeometry& plan, std::vector<ExtensionMark>& marks) {
  // Thin lines only: walls are opened away first.
  cv::Mat thin = plan.lines.clone(), beside_walls;
  if (plan.wall_px >= 3) {
    cv::Mat thick;
    int k = std::max(2, plan.wall_px - 1);
    cv::morphologyEx(plan.lines, thick, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
    thin.setTo(0, thick);
    // Walls run long; where a tick, an extension line and a dimension line meet, a speck opens.
    cv::Mat labels, stats;
    int count = connected_components(thick, labels, stats, 8);
    beside_walls = cv::Mat::zeros(thick.size(), CV_8UC1);
    for (int i = 1; i < count; ++i)
      if (std::max(stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT)) >= plan.text_px) beside_walls.setTo(255, labels == i);
    cv::dilate(beside_walls, beside_walls, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
  }
  std::vector<cv::Vec4i> segments;
  int min_length = std::max(20, plan.text_px * 2);
  cv::HoughLinesP(thin, segments, 1, CV_PI / 180, min_length, min_length, 2);

  // Collinear segments merged per row or column, then cut at the ticks that cross them.
  struct Run {
    bool horizontal;
    int at, from, to;
  };
  std::vector<Run> runs;
  for (const auto& s : segments) {
    int dx = std::abs(s[2] - s[0]), dy = std::abs(s[3] - s[1]);
    if (dy * 30 <= dx) runs.push_back({true, (s[1] + s[3]) / 2, std::min(s[0], s[2]), std::max(s[0], s[2])});
    else if (dx * 30 <= dy) runs.push_back({false, (s[0] + s[2]) / 2, std::min(s[1], s[3]), std::max(s[1], s[3])});
  }
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    return std::tie(a.horizontal, a.at, a.from) < std::tie(b.horizontal, b.at, b.from);
  });
  std::vector<Run> merged;
  for (const auto& run : runs) {
    bool joined = false;
    for (auto it = merged.rbegin(); it != merged.rend() && it->horizontal == run.horizontal && run.at - it->at <= 2; ++it)
      if (run.from <= it->to + 3 && run.to >= it->from - 3) {
        it->from = std::min(it->from, run.from);
        it->to = std::max(it->to, run.to);
        joined = true;
        break;
      }
    if (!joined) merged.push_back(run);
  }

  int offset = std::max(3, plan.wall_px + 2);
  auto ink = [&](bool horizontal, int at, int along, int side) {
    int x = horizontal ? along : at + side, y = horizontal ? at + side : along;
    if (x < 0 || y < 0 || x >= plan.size.width || y >= plan.size.height) return false;
    return plan.lines.at<std::uint8_t>(y, x) != 0;
  };
  // How far ink runs on each side of (along, at + side): across the run or along it.
  struct Extent {
    int below = 0, above = 0;
  };
  auto extent_at = [&](bool horizontal, int at, int along, int side, bool across_run) {
    Extent extent;
    for (int step : {-1, 1}) {
      int& reach = step < 0 ? extent.below : extent.above;
      for (int d = step; std::abs(d) <= offset * 2; d += step) {
        if (!(across_run ? ink(horizontal, at, along, side + d) : ink(horizontal, at, along + d, side))) break;
        reach = std::abs(d);
      }
    }
    return extent;
  };
  // An extension line leaves the run here: ink straight across it for another offset on one side.
  auto extension_side = [&](const Run& run, int along) {
    for (int side : {-1, 1}) {
      int held = 0;
      for (int d = offset; d <= 2 * offset; ++d)
        held += ink(run.horizontal, run.at, along - 1, side * d) || ink(run.horizontal, run.at, along, side * d) ||
                ink(run.horizontal, run.at, along + 1, side * d);
      if (held * 5 >= (offset + 1) * 4) return side;
    }
    return 0;
  };
  // A tick, dot or arrow: ink around the crossing that is neither the run nor the extension line.
  auto end_mark = [&](const Run& run, int along, int side) {
    int h = offset;
    int beside = along + h + 1 <= run.to ? along + h + 1 : along - h - 1;
    Extent line = extent_at(run.horizontal, run.at, beside, 0, true);
    Extent extension = extent_at(run.horizontal, run.at, along, side * (h + 1), false);
    // Extension lines are drawn thin; a wall crossing hatching is none.
    if (extension.below + extension.above + 1 > std::max(3, plan.wall_px / 2)) return false;
    int stray = 0;
    for (int d = -h; d <= h; ++d)
      for (int a = along - h; a <= along + h; ++a)
        stray += (d < -line.below - 1 || d > line.above + 1) && (a < along - extension.below - 1 || a > along + extension.above + 1) &&
                 ink(run.horizontal, run.at, a, d);
    return stray >= std::max(3, h / 2);
  };
  // What opening leaves of a wall's faces runs along the wall, crossed by the extension lines
  // that start at it: no dimension line, and clearing it as one would cut the wall.
  auto at_wall = [&](const Run& run, int along) {
    int x = run.horizontal ? along : run.at, y = run.horizontal ? run.at : along;
    return !beside_walls.empty() && x >= 0 && y >= 0 && x < plan.size.width && y < plan.size.height &&
           beside_walls.at<std::uint8_t>(y, x) != 0;
  };
  auto along_wall = [&](const Run& run) {
    int near = 0;
    for (int along = run.from; along <= run.to; ++along) near += at_wall(run, along);
    return near * 2 > run.to - run.from + 1;
  };
  std::vector<DimensionSpan> spans;
  for (const auto& run : merged) {
    if (along_wall(run)) continue;
    // Candidates are where something crosses the run, its own ends included.
    std::vector<int> stops;
    int crossing_start = -1;
    int first = run.from - 3, last = run.to + 3;
    for (int along = first; along <= last + 1; ++along) {
      bool crossed = along <= last && (ink(run.horizontal, run.at, along, -offset) || ink(run.horizontal, run.at, along, offset));
      if (crossed && crossing_start < 0) crossing_start = along;
      if (!crossed && crossing_start >= 0) {
        int centre = (crossing_start + along - 1) / 2;
        // An extension line ending at a wall meets it there, at no tick: clearing there would cut the wall.
        if (int side = extension_side(run, centre); side != 0 && !at_wall(run, centre) && end_mark(run, centre, side))
          stops.push_back(centre);
        crossing_start = -1;
      }
    }
    // Only the marks that bound a span are a dimension's: ticks a hatch's spacing apart are none.
    std::vector<bool> bounding(stops.size(), false);
    for (std::size_t i = 1; i < stops.size(); ++i)
      if (stops[i] - stops[i - 1] >= plan.text_px) {
        spans.push_back({run.horizontal, static_cast<double>(run.at), static_cast<double>(stops[i - 1]), static_cast<double>(stops[i])});
        bounding[i - 1] = bounding[i] = true;
      }
    for (std::size_t i = 0; i < stops.size(); ++i)
      if (bounding[i]) marks.push_back({run.horizontal, run.at, stops[i], extension_side(run, stops[i])});
  }
  return spans;
}

// Dimension lines, their ticks and their extension lines bound no room: without this, the strips
// between a chain and the wall it measures become rooms and part of the building.
void erase_dimensions(cv::Mat& mask, const PlanGeometry& plan, const std::vector<ExtensionMark>& marks) {
  auto clear = [&](bool horizontal, int at_from, int at_to, int along_from, int along_to) {
    cv::Rect band = horizontal ? cv::Rect(cv::Point(along_from, at_from), cv::Point(along_to + 1, at_to + 1))
                               : cv::Rect(cv::Point(at_from, along_from), cv::Point(at_to + 1, along_to + 1));
    band &= cv::Rect({0, 0}, mask.size());
    if (band.area() > 0) mask(band).setTo(0);
  };
  for (const auto& span : plan.dimension_lines) {
    int at = static_cast<int>(span.at);
    clear(span.horizontal, at - 2, at + 2, static_cast<int>(span.from), static_cast<int>(span.to));
  }
  int offset = std::max(3, plan.wall_px + 2);
  auto ink = [&](const ExtensionMark& m, int along, int across) {
    int x = m.horizontal ? along : m.at + across, y = m.horizontal ? m.at + across : along;
    return x >= 0 && y >= 0 && x < plan.size.width && y < plan.size.height && plan.lines.at<std::uint8_t>(y, x) != 0;
  };
  for (const auto& m : marks) {
    clear(m.horizontal, m.at - offset, m.at + offset, m.along - offset, m.along + offset);
    // Along the extension line, both ways, until it ends or meets something across it (a wall
    // face, another dimension line, whose own marks clear what lies beyond).
    int limit = std::max(plan.size.width, plan.size.height) / 4;
    for (int side : {-1, 1})
    for (int d = offset + 1, gaps = 0; d <= limit && gaps <= 1; ++d) {
      int across = side * d;
      bool on = ink(m, m.along - 1, across) || ink(m, m.along, across) || ink(m, m.along + 1, across);
      gaps = on ? 0 : gaps + 1;
      int width = 0;
      for (int a = m.along - offset; a <= m.along + offset; ++a) width += ink(m, a, across);
      if (width > 3) break;
      if (on) clear(m.horizontal, m.at + std::min(0, across), m.at + std::max(0, across), m.along - 2, m.along + 2);
    }
  }
}

// The runs across each row's lines (a line's thickness) that are at most kLoneLineMaxPx and have
// no other run within reach above or below: read down each column, as rows of the transpose.
cv::Mat thin_lone_runs(const cv::Mat& along, int reach) {
  cv::Mat columns, lone_columns = cv::Mat::zeros(along.cols, along.rows, CV_8UC1);
  cv::transpose(along, columns);
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < columns.rows; ++x) {
    runs.clear();
    for_each_run(columns.ptr<std::uint8_t>(x), columns.cols, [&](int from, int to) { runs.emplace_back(from, to); });
    auto* lone = lone_columns.ptr<std::uint8_t>(x);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const auto [from, to] = runs[i];
      bool clear_before = i == 0 || runs[i - 1].second - 1 < from - reach;
      bool clear_after = i + 1 == runs.size() || runs[i + 1].first > to - 1 + reach;
      if (to - from <= kLoneLineMaxPx && clear_before && clear_after)
        std::memset(lone + from, 255, static_cast<std::size_t>(to - from));
    }
  }
  cv::Mat lone;
  cv::transpose(lone_columns, lone);
  return lone;
}

// A thin line with no line running beside it, and both of whose ends hang free, bounds no room:
// walls are drawn as two faces or filled and meet other walls at their ends, while grid lines
// cross the plan alone and stop short of their bubbles. Rows here (columns through the
// transpose); empty where there is none, as on most plans.
cv::Mat lone_row_lines(const cv::Mat& lines, int reach, int min_length) {
  cv::Mat along;
  cv::morphologyEx(lines, along, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {5, 1}));
  cv::Mat lone = thin_lone_runs(along, reach);
  if (cv::countNonZero(lone) == 0) return {};
  cv::morphologyEx(lone, lone, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {min_length, 1}));
  // An end joins something when ink lies across the line there; the image's edge is free.
  auto free_end = [&](int x, int y) {
    if (x <= 0 || x >= lines.cols - 1) return true;
    for (int dy : {-3, -2, 2, 3})
      for (int dx = -2; dx <= 2; ++dx) {
        int yy = y + dy, xx = x + dx;
        if (yy >= 0 && yy < lines.rows && xx >= 0 && xx < lines.cols && lines.at<std::uint8_t>(yy, xx)) return false;
      }
    return true;
  };
  cv::Mat erase = cv::Mat::zeros(lines.size(), CV_8UC1);
  bool found = false;
  for (int y = 0; y < lone.rows; ++y) {
    const auto* line = along.ptr<std::uint8_t>(y);
    for_each_run(lone.ptr<std::uint8_t>(y), lone.cols, [&](int from, int to) {
      int first = from, last = to - 1;
      while (first > 0 && line[first - 1]) --first;
      while (last + 1 < lone.cols && line[last + 1]) ++last;
      if (!free_end(first, y) || !free_end(last, y)) return;
      erase.row(y).colRange(from, to).setTo(255);
      found = true;
    });
  }
  if (!found) return {};
  cv::dilate(erase, erase, cv::getStructuringElement(cv::MORPH_RECT, {1, 3}));
  return erase;
}

void erase_lone_lines(cv::Mat& mask, const PlanGeometry& plan) {
  int reach = plan.text_px, min_length = plan.text_px;
  if (cv::Mat rows = lone_row_lines(plan.lines, reach, min_length); !rows.empty()) mask.setTo(0, rows);
  cv::Mat lines_t, erase;
  cv::transpose(plan.lines, lines_t);
  if (cv::Mat columns = lone_row_lines(lines_t, reach, min_length); !columns.empty()) {
    cv::transpose(columns, erase);
    mask.setTo(0, erase);
  }
}

}  // namespace

cv::Mat working_image(const cv::Mat& gray) {
  int longest = std::max(gray.cols, gray.rows);
  if (longest <= kMaxWorkingSide) return gray;
  cv::Mat smaller;
  double scale = static_cast<double>(kMaxWorkingSide) / longest;
  cv::resize(gray, smaller, {}, scale, scale, cv::INTER_AREA);
  return smaller;
}

PlanGeometry read_plan(const cv::Mat& gray, std::optional<PlanPart> part) {
  PlanGeometry plan;
  plan.size = gray.size();
  // Otsu splits walls from paper; thin lines drawn at a fraction of a pixel come out grey, so
  // the cut moves most of the way from Otsu's value towards the paper.
  cv::Mat discard;
  double otsu = cv::threshold(gray, discard, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  std::vector<long> histogram(256, 0);
  for (int y = 0; y < gray.rows; ++y) {
    const auto* row = gray.ptr<std::uint8_t>(y);
    for (int x = 0; x < gray.cols; ++x) ++histogram[row[x]];
  }
  int paper = 255;
  for (long seen = 0, half = static_cast<long>(gray.total() / 2); paper > 0; --paper)
    if ((seen += histogram[static_cast<std::size_t>(paper)]) >= half) break;
  double cut = otsu + (paper - otsu) * 0.6;
  cv::threshold(gray, plan.ink, cut, 255, cv::THRESH_BINARY_INV);
  cv::Size page = part ? part->page : gray.size();
  plan.text_px = std::clamp(static_cast<int>(std::lround(std::min(page.width, page.height) * 0.04)), 6, 80);
  plan.lines = plan.ink.clone();
  plan.text = take_text(plan.lines, plan.text_px);
  if (!part) drop_frame(plan);
  plan.wall_px = wall_thickness(plan.lines);

  // Door openings are a few wall thicknesses wide; closing along each axis bridges them
  // (and fills hollow double-line walls) without growing the walls into the rooms.
  int gap = std::clamp(6 * plan.wall_px, 6, std::max(6, std::max(page.width, page.height) / 25));
  // Where walls are drawn thicker than the rest, thin lines (dimensions, hatching, extension
  // lines) bound no room.
  std::vector<ExtensionMark> marks;
  plan.dimension_lines = find_dimension_lines(plan, marks);
  cv::Mat bounding = plan.lines.clone();
  erase_dimensions(bounding, plan, marks);
  erase_lone_lines(bounding, plan);
  if (plan.wall_px >= 3) {
    int k = std::max(2, plan.wall_px / 2);
    cv::morphologyEx(bounding, bounding, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
  }
  cv::bitwise_or(close_rows(bounding, gap), close_columns(bounding, gap), plan.walls);
  plan.wall_body_px = std::max(plan.wall_px, wall_thickness(plan.walls));

  cv::Mat background;
  cv::bitwise_not(plan.walls, background);
  int count = connected_components(background, plan.rooms, plan.room_stats, 4);
  plan.enclosed.assign(static_cast<std::size_t>(count), true);
  plan.enclosed[0] = false;  // the walls themselves
  auto outside = [&](int label) { plan.enclosed[static_cast<std::size_t>(label)] = false; };
  for (int x = 0; x < gray.cols; ++x) {
    outside(plan.rooms.at<int>(0, x));
    outside(plan.rooms.at<int>(gray.rows - 1, x));
  }
  for (int y = 0; y < gray.rows; ++y) {
    outside(plan.rooms.at<int>(y, 0));
    outside(plan.rooms.at<int>(y, gray.cols - 1));
  }
  return plan;
}

std::vector<Enclosure> find_enclosures(const PlanGeometry& plan, double min_fraction, double max_fraction) {
  double page = static_cast<double>(plan.size.area());
  std::vector<Enclosure> found;
  for (int label = 1; label < plan.room_stats.rows; ++label) {
    if (!plan.enclosed[static_cast<std::size_t>(label)] || !room_shaped(plan, label)) continue;
    double fraction = plan.room_stats.at<int>(label, cv::CC_STAT_AREA) / page;
    if (fraction < min_fraction || fraction > max_fraction) continue;
    found.push_back(enclosure_of(plan, label));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.area_px > b.area_px; });
  return found;
}

std::optional<Enclosure> enclosure_filling(const PlanGeometry& plan, const cv::Rect& rect, double min_overlap) {
  cv::Rect inside = rect & cv::Rect({0, 0}, plan.size);
  if (inside.area() == 0) return std::nullopt;
  std::map<int, int> overlap;
  for (int y = inside.y; y < inside.y + inside.height; ++y) {
    const int* label = plan.rooms.ptr<int>(y);
    for (int x = inside.x; x < inside.x + inside.width; ++x)
      if (plan.enclosed[static_cast<std::size_t>(label[x])]) ++overlap[label[x]];
  }
  int best = -1;
  double best_score = 0;
  for (auto [label, shared] : overlap) {
    double area = plan.room_stats.at<int>(label, cv::CC_STAT_AREA);
    double score = shared / (area + rect.area() - shared);
    if (score > best_score) best_score = score, best = label;
  }
  if (best < 0 || best_score < min_overlap) return std::nullopt;
  return enclosure_of(plan, best);
}

std::optional<Enclosure> building_outline(const PlanGeometry& plan) {
  cv::Mat inside = cv::Mat::zeros(plan.size, CV_8UC1);
  for (int y = 0; y < plan.size.height; ++y) {
    const int* label = plan.rooms.ptr<int>(y);
    auto* out = inside.ptr<std::uint8_t>(y);
    for (int x = 0; x < plan.size.width; ++x)
      if (label[x] == 0 || plan.enclosed[static_cast<std::size_t>(label[x])]) out[x] = 255;
  }
  // Thin appendages (dimension and extension lines) are not part of the building.
  int k = 2 * plan.wall_px + 1;
  cv::morphologyEx(inside, inside, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
  cv::Mat labels, stats;
  int count = connected_components(inside, labels, stats, 8);
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (best == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA)) best = i;
  if (best == 0) return std::nullopt;
  cv::Rect box(stats.at<int>(best, cv::CC_STAT_LEFT), stats.at<int>(best, cv::CC_STAT_TOP),
               stats.at<int>(best, cv::CC_STAT_WIDTH), stats.at<int>(best, cv::CC_STAT_HEIGHT));
  cv::Mat mask = labels(box) == best;
  auto polygon = simplified_contour(mask, box.tl(), std::max(1.5, plan.wall_px * 0.75));
  return Enclosure{-1, box, static_cast<double>(stats.at<int>(best, cv::CC_STAT_AREA)), polygon};
}

std::vector<DimensionSpan> dimension_spans(const PlanGeometry& plan) { return plan.dimension_lines; }

double polygon_area(const std::vector<cv::Point2d>& points) {
  double twice = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % points.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

}  // namespace norvane::server::ax
