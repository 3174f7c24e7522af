#pragma once
// The rebar (KS D 3504) and minimum cover (KDS 14 20 50) tables, read from the one data file
// the calculation panel reads too (resources/standards/structural-tables.json, compiled in).
#include <optional>
#include <string>

namespace norvane::server::ax {

struct StandardRef {
  std::string standard;
  std::string version;
};

bool rebar_listed(const std::string& bar);  // "D22"
StandardRef rebar_standard();

// The minimum cover in mm; nullopt where the table has no value.
std::optional<double> minimum_cover_mm(const std::string& exposure, const std::string& member_type);
StandardRef cover_standard();

}  // namespace norvane::server::ax
