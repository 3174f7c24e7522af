/*
 * Compares pages pair by pair and gathers the results as JSON. Each add_page call runs the raster
 * diff once, adds its counts to the running totals and appends one entry to each of two page
 * lists, one for the summary and one for the spatial scope. finish wraps copies of those lists
 * with the overall figures. The page index is the order of the calls, so pages must be added in
 * document order.
 */
#include "exact_diff.hpp"

namespace norvane::engines {
namespace {

// JSON numbers are doubles here, which hold counts exactly up to 2^53.
JsonValue counts_json(const PixelCounts& counts) {
  JsonValue out = JsonValue::of_object();
  out.set(u"unchanged", JsonValue::of_number(static_cast<double>(counts.unchanged)))
      .set(u"removed", JsonValue::of_number(static_cast<double>(counts.removed)))
      .set(u"added", JsonValue::of_number(static_cast<double>(counts.added)))
      .set(u"background", JsonValue::of_number(static_cast<double>(counts.background)));
  return out;
}

}  // namespace

ExactDiffBuilder::ExactDiffBuilder(double ink_threshold) : threshold_(ink_threshold) {
  // Made arrays at once, so that a builder with no pages still yields empty lists instead of null.
  summary_pages_.kind = JsonValue::Kind::array;
  scope_pages_.kind = JsonValue::Kind::array;
}

void ExactDiffBuilder::add_page(Raster before, Raster after, int width, int height) {
  // The two null arguments ask for neither an overlay nor regions; only counts, ratio and bounds
  // are used.
  const DiffResult diff = compute_version_diff(before, after, width, height, threshold_,
                                               DiffColors{}, nullptr, nullptr);
  totals_.unchanged += diff.counts.unchanged;
  totals_.removed += diff.counts.removed;
  totals_.added += diff.counts.added;
  totals_.background += diff.counts.background;
  // Taken before the push below, so the first page gets 0, and both lists share the number.
  const auto index = JsonValue::of_number(static_cast<double>(summary_pages_.items.size()));

  JsonValue page = JsonValue::of_object();
  page.set(u"page_index", index)
      .set(u"width", JsonValue::of_number(width))
      .set(u"height", JsonValue::of_number(height))
      .set(u"counts", counts_json(diff.counts))
      .set(u"change_ratio", JsonValue::of_number(diff.change_ratio));
  summary_pages_.items.push_back(std::move(page));

  // Stays null when no pixel changed, which tells an unchanged page from one with a box.
  JsonValue bounds;
  if (diff.changed_bounds) {
    const Box& box = *diff.changed_bounds;
    bounds = JsonValue::of_object();
    bounds.set(u"x", JsonValue::of_number(box.x))
        .set(u"y", JsonValue::of_number(box.y))
        .set(u"width", JsonValue::of_number(box.width))
        .set(u"height", JsonValue::of_number(box.height));
  }
  JsonValue scope = JsonValue::of_object();
  scope.set(u"page_index", index).set(u"changed_bounds", std::move(bounds));
  scope_pages_.items.push_back(std::move(scope));
}

// Works on copies and changes no member, so it can be called again or between pages. The overall
// ratio comes from the summed counts, not from an average of page ratios, so pages with more ink
// weigh more.
JsonValue ExactDiffBuilder::finish() const {
  const auto algorithm = JsonValue::of_string(u"exact-v1");
  JsonValue summary = JsonValue::of_object();
  summary.set(u"algorithm", algorithm)
      .set(u"ink_threshold", JsonValue::of_number(threshold_))
      .set(u"page_count", JsonValue::of_number(static_cast<double>(summary_pages_.items.size())))
      .set(u"total_counts", counts_json(totals_))
      .set(u"change_ratio", JsonValue::of_number(change_ratio(totals_)))
      .set(u"pages", summary_pages_);
  JsonValue scope = JsonValue::of_object();
  scope.set(u"pages", scope_pages_);
  JsonValue out = JsonValue::of_object();
  out.set(u"algorithm", algorithm)
      .set(u"summary", std::move(summary))
      .set(u"spatialScope", std::move(scope));
  return out;
}

}  // namespace norvane::engines
