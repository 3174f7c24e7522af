/*
 * Looks up rebar sizes and minimum covers in one compiled-in JSON text, scanning the rows in
 * order. A name that is not listed gives false or nullopt, while a missing table or field throws
 * from at().
 */
#include "ax/standards.hpp"

#include <nlohmann/json.hpp>

#include "ax/structural_tables.hpp"

namespace norvane::server::ax {

namespace {

const nlohmann::json& tables() {
  // Parsed on the first call and kept, so the reference returned stays valid for later lookups.
  static const nlohmann::json parsed = nlohmann::json::parse(kStructuralTablesJson);
  return parsed;
}

StandardRef standard_of(const nlohmann::json& table) {
  return {table.at("standard").get<std::string>(), table.at("version").get<std::string>()};
}

}  // namespace

bool rebar_listed(const std::string& bar) {
  for (const auto& row : tables().at("rebar").at("bars"))
    if (row.at("bar") == bar) return true;
  return false;
}

StandardRef rebar_standard() { return standard_of(tables().at("rebar")); }

std::optional<double> minimum_cover_mm(const std::string& exposure, const std::string& member_type) {
  for (const auto& row : tables().at("cover").at("exposures"))
    if (row.at("exposure") == exposure) {
      const auto& minimum = row.at("minMm");
      // A row without this member type does not end the search.
      if (minimum.contains(member_type)) return minimum.at(member_type).get<double>();
    }
  return std::nullopt;
}

StandardRef cover_standard() { return standard_of(tables().at("cover")); }

}  // namespace norvane::server::ax
