#pragma once
// The review's text rules: what a readable plan contradicts, leaves out or writes oddly.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ax/plan_reading.hpp"
#include "ax/standards.hpp"

namespace norvane::server::ax {

enum class EngineerReview { not_required, required, unknown };

struct Finding {
  std::string rule_id;
  std::string category;  // "mismatch", "missing", "outlier", "change", "unreadable"
  std::string severity;  // "error", "warning", "info"
  std::string description;
  cv::Rect box;  // page pixels
  double confidence = 0.5;
  std::string summary;
  std::vector<std::pair<std::string, std::string>> sources;
  std::string comparison;
  std::optional<StandardRef> kds;
  EngineerReview engineer_review = EngineerReview::not_required;
};

// Rules on the page's text; a page without readable text gives the one finding that says so.
std::vector<Finding> text_findings(const PlanReading& page);

// How far a dimension text may be from its line's length measured at the page's scale before
// it counts as a mismatch; short spans get relatively more, as their ends weigh more.
double length_tolerance_mm(double measured_mm, double mm_per_px);

// "D22" from "HD22@200", "SD25"; nullopt when the word is no rebar mark.
std::optional<std::string> rebar_mark(const std::string& word);

struct CoverNote {
  std::string member_type;
  std::string exposure;
  double declared_mm;
};

// "피복 슬래브 20, 보 40", "COVER: BEAM 30" as member and declared cover pairs.
std::vector<CoverNote> cover_notes(const std::string& line);

}  // namespace norvane::server::ax
