#pragma once
// Deterministic difference of two page lists: the summary (counts and change ratios,
// in total and per page) and the spatial scope (changed bounds per page), as JSON.
#include <cstdint>

#include "json.hpp"
#include "raster_diff.hpp"

namespace norvane::engines {

class ExactDiffBuilder {
 public:
  explicit ExactDiffBuilder(double ink_threshold);
  void add_page(Raster before, Raster after, int width, int height);
  // {"algorithm","summary","spatialScope"}
  JsonValue finish() const;

 private:
  double threshold_;
  PixelCounts totals_;
  JsonValue summary_pages_;
  JsonValue scope_pages_;
};

}  // namespace norvane::engines
