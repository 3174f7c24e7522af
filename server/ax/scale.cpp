/*
 * Reads a "1:N" scale out of a piece of text and weighs it against ratios worked out from
 * dimension lines. parse_scale_text brings the text to one form, scans it for ratios, and tries
 * separator_lost_after_label only when no ratio stood behind a label. estimate_scale takes such a
 * result: a written scale decides the ratio and the dimensions move only its confidence. Without
 * one, the dimensions must agree among themselves and lie near a standard ratio.
 */
#include "ax/scale.hpp"

#include <algorithm>
#include <cmath>

namespace norvane::server::ax {

namespace {

std::string normalised(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Full-width colon and solidus as OCR and Korean fonts give them.
    if (text.substr(i, 3) == "\xEF\xBC\x9A") {
      out += ':';
      // Each of these signs is three bytes in UTF-8: two are skipped here and the loop's ++i takes
      // the third.
      i += 2;
    } else if (text.substr(i, 3) == "\xEF\xBC\x8F") {
      out += '/';
      i += 2;
    } else {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
  }
  return out;
}

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance * b; }

constexpr std::string_view kScaleLabels[] = {"SCALE", "축척", "S="};

// Whether the text before a ratio ends in "SCALE", "축척" or "S=" (spaces and a colon between).
bool named_before(const std::string& before) {
  std::string tail;
  for (char c : before)
    if (c != ' ' && c != '\t') tail += c;
  while (!tail.empty() && (tail.back() == ':' || tail.back() == '.')) tail.pop_back();
  return std::any_of(std::begin(kScaleLabels), std::end(kScaleLabels), [&](std::string_view label) { return tail.ends_with(label); });
}

// "축척 1100", "SCALE:150", "S=1 200": a label, then "1" and a preset's N with no separator.
std::optional<WrittenScale> separator_lost_after_label(const std::string& s) {
  auto digit = [&](std::size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); };
  for (auto label : kScaleLabels)
    for (auto at = s.find(label); at != std::string::npos; at = s.find(label, at + 1)) {
      std::size_t i = at + label.size();
      while (i < s.size() && (s[i] == ' ' || s[i] == ':' || s[i] == '.' || s[i] == '=')) ++i;
      if (i >= s.size() || s[i] != '1') continue;
      // In "축척 1100" this passes the first 1 and leaves "100", a preset. "SCALE 100" leaves "00",
      // refused for its leading zero, and "축척 1250" leaves 250, which is no preset.
      for (++i; i < s.size() && s[i] == ' ';) ++i;
      std::string digits;
      for (; digit(i); ++i) digits += s[i];
      // "1100.5" or "1,100" is some other number.
      if (digits.empty() || digits[0] == '0' || (i < s.size() && (s[i] == '.' || s[i] == ',') && digit(i + 1))) continue;
      int n = std::atoi(digits.c_str());
      if (digits.size() <= 4 && std::find(kScalePresets.begin(), kScalePresets.end(), n) != kScalePresets.end())
        return WrittenScale{static_cast<double>(n), true, true};
    }
  return std::nullopt;
}

}  // namespace

std::optional<WrittenScale> parse_scale_text(std::string_view text) {
  std::string s = normalised(text);
  auto digit = [&](std::size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); };
  auto skip_spaces = [&](std::size_t i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
  };
  std::optional<WrittenScale> bare;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // "11:30" is a time and "2.1/4" a fraction: the 1 must not continue a number.
    if (s[i] != '1' || (i > 0 && (digit(i - 1) || s[i - 1] == '.' || s[i - 1] == ','))) continue;
    std::size_t at = skip_spaces(i + 1);
    if (at >= s.size() || (s[at] != ':' && s[at] != '/')) continue;
    at = skip_spaces(at + 1);
    if (!digit(at)) continue;
    std::string digits;
    while (digit(at) || (s[at] == ',' && digit(at + 1))) {
      if (s[at] != ',') digits += s[at];
      ++at;
    }
    if (at + 1 < s.size() && s[at] == '.' && digit(at + 1)) {
      digits += '.';
      for (++at; digit(at); ++at) digits += s[at];
    }
    double ratio = std::atof(digits.c_str());
    // "1/0" is passed over and the scan goes on, so a ratio returned from this loop is finite and
    // above zero.
    if (!(ratio > 0) || !std::isfinite(ratio)) continue;
    WrittenScale scale{ratio, named_before(s.substr(0, i))};
    if (scale.named) return scale;
    // The first bare ratio waits while the scan looks for a labelled one: "1/50 SCALE 1:100" gives
    // 100.
    if (!bare) bare = scale;
  }
  // A label whose separator was lost still outranks a bare ratio.
  if (auto lost = separator_lost_after_label(s)) return lost;
  return bare;
}

int nearest_preset(double ratio) {
  int best = kScalePresets.front();
  for (int preset : kScalePresets)
    if (std::abs(preset - ratio) < std::abs(best - ratio)) best = preset;
  return best;
}

std::string ratio_text(double ratio) {
  double rounded = std::round(ratio);
  if (std::abs(rounded - ratio) < 1e-9) return "1:" + std::to_string(static_cast<long long>(rounded));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "1:%.1f", ratio);
  return buffer;
}

namespace {

struct Agreement {
  double ratio;  // the median of the largest group agreeing within kDimensionAgreement
  int agreeing;
};

std::optional<Agreement> dimension_agreement(const std::vector<double>& ratios) {
  std::optional<Agreement> best;
  // Each ratio is tried as the centre of a group. For 98, 100, 101 and 200, the centre 98 reaches
  // only 100, but 100 reaches 98 and 101, so that group of three wins with median 100.
  for (double centre : ratios) {
    std::vector<double> group;
    for (double r : ratios)
      if (near(r, centre, kDimensionAgreement)) group.push_back(r);
    if (best && static_cast<int>(group.size()) <= best->agreeing) continue;
    std::sort(group.begin(), group.end());
    best = Agreement{group[group.size() / 2], static_cast<int>(group.size())};
  }
  if (!best || best->agreeing < kMinAgreeingDimensions) return std::nullopt;
  return best;
}

}  // namespace

std::optional<ScaleEstimate> estimate_scale(const std::optional<WrittenScale>& written,
                                            const std::vector<double>& dimension_ratios) {
  auto agreement = dimension_agreement(dimension_ratios);
  if (written) {
    double confidence = written->named ? 0.7 : 0.5;
    // Dimensions that do not agree among themselves leave the confidence alone. Against a written
    // 1:100, a median of 104 gives 0.95 and one of 110 gives 0.4, named or not.
    if (agreement) confidence = near(agreement->ratio, written->ratio, kStandardSnap) ? 0.95 : 0.4;
    return ScaleEstimate{written->ratio, confidence, ratio_text(written->ratio)};
  }
  if (!agreement) return std::nullopt;
  auto standard = std::min_element(kStandardRatios.begin(), kStandardRatios.end(), [&](int a, int b) {
    return std::abs(a - agreement->ratio) < std::abs(b - agreement->ratio);
  });
  // A median of 102 snaps to 100, while 80 is too far from both 60 and 100 and gives nothing.
  if (!near(agreement->ratio, *standard, kStandardSnap)) return std::nullopt;
  double share = static_cast<double>(agreement->agreeing) / static_cast<double>(dimension_ratios.size());
  // Three agreeing out of four give 0.525; the most is 0.6, under the 0.7 of an unchecked named
  // scale.
  return ScaleEstimate{static_cast<double>(*standard), 0.3 + 0.3 * share, ratio_text(*standard)};
}

}  // namespace norvane::server::ax
